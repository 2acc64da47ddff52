// One export of 16 readings into day files of 1 MB and 50 MB.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "core/export/CsvExporter.h"
#include "core/storage/MemoryReadingStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// The store is filled once and serves both sizes, so the two figures differ only in the file
// exported into.
int main()
{
    readLocalTimeZoneOnce();
    MemoryReadingStore store;
    store.open();
    for (int unit = 1; unit <= 16; ++unit) {
        const QString u = QString::number(unit);
        store.appendReadings({{u, "49871", "Normal", "Normal", "87", "85", QDateTime::currentDateTime()}});
    }
    const QByteArray line = "'1';'16.03.2025 14:05:33';'1';'49871';'Normal';'Normal';'87';'85'\r\n";
    for (qint64 megabytes : {1, 50}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("day.csv");
        {
            // The inner block closes the file, and so writes out its buffer, before the first
            // export opens the path.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(CsvExporter::headerLine(store).toUtf8() + "\r\n");
            QByteArray block;
            for (int i = 0; i < 1000; ++i)
                block += line;
            // Whole blocks of 1000 lines are written, so the file may pass its size by up to one
            // block.
            while (f.size() < megabytes * 1024 * 1024)
                f.write(block);
        }
        // All rounds go into the same file, which is not made again in between; the figures are
        // means over them.
        const int rounds = 20;
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        for (int i = 0; i < rounds; ++i)
            CsvExporter::exportTo(path, store, "'");
        std::printf("%3lld MB day file: %.2f ms per export of 16 readings (%.2f ms CPU)\n", megabytes,
                    timer.nsecsElapsed() / 1e6 / rounds, (cpuSeconds() - cpu) * 1000 / rounds);
        // No goal is passed, so the table shows dashes for it.
        reportFigure(QString("export into a %1 MB day file").arg(megabytes),
                     QString("%1 ms").arg(timer.nsecsElapsed() / 1e6 / rounds, 0, 'f', 2));
    }
    return 0;
}
