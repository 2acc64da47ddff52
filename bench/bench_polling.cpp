// The idle viewer polling the simulator every 5 s: the CPU it takes, as a
// share of one core, over a minute (or the seconds given) after the first poll.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "window/MainWindow.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSpinBox>
#include <cstdio>

// Runs the window against a simulated console of 16 units and divides the CPU time used over a
// fixed stretch by its wall time. The simulator must be up before the viewer opens its path, and
// the first answer is awaited before the measuring starts, to keep connecting and first drawing
// out of the figure.
int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    QProcess sim;
    const QString path = startSimulator(sim, {"--units", "16"});
    if (path.isEmpty())
        return 1;

    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.ui().pollIntervalBox->setValue(5);
    qlonglong polls = 0;
    QObject::connect(&window.poller(), &Poller::pollStarted, [&polls] { ++polls; });
    window.connectPort();
    QElapsedTimer wall;
    wall.start();
    while (!window.statReceived() && wall.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 50);

    const double cpuStart = cpuSeconds();
    wall.restart();
    // A blocking loop, as spinning on processEvents() would itself use the CPU being measured.
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf(
        "polling every 5 s for %.0f s: %lld polls, %.3f s CPU = %.2f %% of one core (%.1f ms per poll)\n",
        elapsed, polls, cpu, 100.0 * cpu / elapsed, polls == 0 ? 0.0 : 1000.0 * cpu / double(polls));
    // Over 60 s the limit is 0.6 s of CPU; a viewer that did not poll at all fails too.
    reportFigure("idle viewer polling every 5 s",
                 QString("%1 % of one core").arg(100.0 * cpu / elapsed, 0, 'f', 2), "< 1 % of one core",
                 polls > 0 && 100.0 * cpu / elapsed < 1);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
