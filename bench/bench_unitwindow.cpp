// The real window on the simulator at the line's pace: viewer CPU from the
// first byte of one 16-unit "unit" reply to the window painted, against the
// reply's time on the wire.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "window/MainWindow.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"
#include "core/storage/MemoryReadingStore.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QProcess sim;
    const QString path = startSimulator(sim, {"--scenario", "slow", "--units", "16"});
    if (path.isEmpty())
        return 1;

    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.comPort().open();
    window.poller().markAnswered("unit");
    window.poller().markAnswered("stat");
    window.ui().commandEdit->setText("unit");

    double firstByte = 0;
    bool waiting = false;
    QObject::connect(&window.comPort(), &ComPort::receiving, [&](bool active) {
        if (active && waiting) {
            firstByte = cpuSeconds();
            waiting = false;
        }
    });
    qsizetype replyBytes = 0;
    int replies = 0;
    QObject::connect(&window.session(), &ConsoleSession::replyReceived, [&](const ConsoleReply& reply) {
        ++replies;
        replyBytes = 0;
        for (const QString& line : reply.lines)
            replyBytes += line.size() + 2;
    });
    QList<double> cpu;
    for (int round = 0; round < rounds; ++round) {
        const int before = replies;
        waiting = true;
        window.sendCommand();
        // Wait without spinning: the viewer's CPU is what is measured.
        QEventLoop loop;
        const auto done = QObject::connect(&window.session(), &ConsoleSession::replyReceived, &loop,
                                           &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (replies == before)
            loop.exec();
        QObject::disconnect(done);
        // The consoles lay out what they got ten times a second; then what
        // changed is painted, as the event loop would (a forced repaint of the
        // whole window would count widgets the reply never touched).
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        cpu.append(cpuSeconds() - firstByte);
        if (window.memoryStore().rowCount() != 16)
            std::fprintf(stderr, "round %d: %d readings\n", round, window.memoryStore().rowCount());
    }
    const double wire = double(replyBytes) * 10.0 / 115200.0;
    // The median: a round that shares the machine with something else would move the mean.
    std::sort(cpu.begin(), cpu.end());
    const double median = cpu[cpu.size() / 2];
    std::printf("16-unit reply, %lld bytes, %.0f ms on the wire: %.2f ms viewer CPU from the first byte to "
                "painted (%.1f %%), median of %d rounds (%.2f to %.2f ms)\n",
                static_cast<long long>(replyBytes), wire * 1000, median * 1000, 100.0 * median / wire, rounds,
                cpu.first() * 1000, cpu.last() * 1000);
    reportWireShare(QString("16-unit reply, first byte to painted (median of %1)").arg(rounds), median, wire,
                    5);
    window.comPort().close();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
