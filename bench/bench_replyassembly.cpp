// Reply assembly fed 100 MB in 64-byte pieces: the cost must grow linearly.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "core/console/ReplyAssembler.h"

#include <QElapsedTimer>
#include <cstdio>

int main()
{
    readLocalTimeZoneOnce();
    const QString piece = QString(60, QLatin1Char('x')) + QStringLiteral("$\r\n ");
    double firstRate = 0;
    double lastRate = 0;
    for (qint64 megabytes : {25, 50, 100}) {
        ReplyAssembler assembler;
        const qint64 pieces = megabytes * 1024 * 1024 / piece.size();
        QElapsedTimer timer;
        timer.start();
        for (qint64 i = 0; i < pieces; ++i)
            assembler.append(piece);
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("%4lld MB in 64-byte pieces: %.3f s, %.0f MB/s, buffer kept %lld chars\n", megabytes,
                    seconds, double(megabytes) / seconds, qint64(assembler.buffer().size()));
        lastRate = double(megabytes) / seconds;
        if (firstRate == 0)
            firstRate = lastRate;
    }
    // Linear: 100 MB go at least at two thirds of the rate of 25 MB.
    reportFigure("100 MB in 64-byte pieces",
                 QString("%1 MB/s (25 MB: %2)").arg(lastRate, 0, 'f', 0).arg(firstRate, 0, 'f', 0), "linear",
                 lastRate >= firstRate * 2 / 3);
    return 0;
}
