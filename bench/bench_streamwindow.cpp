// The real window fed the simulator's endless stream: memory must stay flat,
// CPU time per MB is reported.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "ground/Environment.h"
#include "window/MainWindow.h"
#include "ui/dialogs/UserDialogs.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

// Starts the simulator on its stream scenario, gives a viewer window the path it returns, and
// pumps the event loop by hand until the requested megabytes have arrived or 20 minutes have
// passed. Every 10 MB it prints memory and CPU time, and it keeps the memory of the last report in
// the first half. That figure is the base for the closing check on whether the second half added
// memory.
int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QProcess sim;
    const QString path = startSimulator(sim, {"--scenario", "stream"});
    if (path.isEmpty())
        return 1;

    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.connectPort();
    window.firstPollDelay().stop(); // no poll: the buffer only grows

    // Counts what has arrived, not what is held: characters the buffer has dropped are added back,
    // so progress does not stall once it discards old text.
    const auto received = [&] {
        return window.receiveBuffer().droppedChars() + window.receiveBuffer().buffer().size();
    };
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    qint64 nextReport = 10;
    double halfRss = 0;
    std::printf("%8s %10s %10s %10s\n", "MB", "RSS MiB", "peak MiB", "CPU s");
    while (received() < megabytes * 1024 * 1024) {
        app.processEvents(QEventLoop::AllEvents, 50);
        if (received() >= nextReport * 1024 * 1024) {
            std::printf("%8lld %10.1f %10.1f %10.2f\n", nextReport, memoryMiB("VmRSS:"), memoryMiB("VmHWM:"),
                        cpuSeconds() - cpuStart);
            std::fflush(stdout);
            // With 100 MB the reports at 10 to 50 each overwrite this, so the one at 50 stays.
            // Below 20 MB no report qualifies, halfRss stays 0 and the flat check below fails.
            if (nextReport <= megabytes / 2)
                halfRss = memoryMiB("VmRSS:");
            nextReport += 10;
        }
        if (wall.elapsed() > 20 * 60 * 1000)
            break;
    }
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("%lld MB in %.1f s wall, %.2f s CPU: %.1f ms CPU per MB; peak RSS %.1f MiB\n", megabytes,
                wall.elapsed() / 1000.0, cpu, cpu * 1000.0 / double(megabytes), memoryMiB("VmHWM:"));
    // Flat: the second half of the stream adds under a tenth to what the first half left.
    reportFigure(QString("%1 MB stream: RSS at half, at the end").arg(megabytes),
                 QString("%1, %2 MiB").arg(halfRss, 0, 'f', 1).arg(memoryMiB("VmRSS:"), 0, 'f', 1), "flat",
                 halfRss > 0 && memoryMiB("VmRSS:") <= halfRss * 1.1);
    reportFigure(QString("%1 MB stream: CPU per MB").arg(megabytes),
                 QString("%1 ms").arg(cpu * 1000.0 / double(megabytes), 0, 'f', 0));
    window.comPort().close();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
