// The real window polling the simulator back to back, "unit" then "stat",
// for 100,000 polls (a week at 5 s) or the number given: resident memory
// every tenth of the run. Whatever grows with time must hold a bound.
// Usage: bench_pollmemory [polls]
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int polls = argc > 1 ? std::max(10, QByteArray(argv[1]).toInt()) : 100000;
    const int step = std::max(1, polls / 10);
    QProcess sim;
    const QString path = startSimulator(sim, {"--units", "16"});
    if (path.isEmpty())
        return 1;

    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.comPort().open();
    // The bench asks by itself, as fast as the console answers.
    window.firstPollDelay().stop();
    window.poller().markAnswered("unit");
    window.poller().markAnswered("stat");

    int done = 0;
    QList<double> rss;
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::printf("%8s %10s %10s %10s %8s\n", "polls", "RSS MiB", "peak MiB", "CPU s", "wall s");
    QObject::connect(&window.session(), &ConsoleSession::replyReceived, &app, [&](const ConsoleReply& reply) {
        if (reply.command == "stat") {
            ++done;
            if (done % step == 0) {
                rss.append(memoryMiB("VmRSS:"));
                std::printf("%8d %10.1f %10.1f %10.1f %8.0f\n", done, rss.last(), memoryMiB("VmHWM:"),
                            cpuSeconds() - cpuStart, wall.elapsed() / 1000.0);
                std::fflush(stdout);
            }
        }
        if (done >= polls) {
            app.quit();
            return;
        }
        // Sent from the event loop, as a poll would be, not inside the reply's signal.
        const QString next = reply.command == "unit" ? QStringLiteral("stat") : QStringLiteral("unit");
        QTimer::singleShot(0, &app, [&window, next] { window.session().send(next); });
    });
    // A console that stops answering ends the run instead of hanging it.
    QObject::connect(&window.session(), &ConsoleSession::noReply, &app, [&](const QString& command) {
        std::fprintf(stderr, "no reply to %s after %d polls\n", qPrintable(command), done);
        app.exit(1);
    });
    window.session().send("unit");
    const int code = QApplication::exec();
    window.comPort().close();
    sim.terminate();
    sim.waitForFinished(3000);
    if (code != 0 || rss.size() < 3)
        return code == 0 ? 1 : code;

    // Growth per 10,000 polls after the first fifth of the run (20,000 of 100,000).
    const int from = std::max(1, int(rss.size()) / 5) - 1;
    const double perTenThousand = (rss.last() - rss[from]) / double(rss.size() - 1 - from) / step * 10000.0;
    const double peak = memoryMiB("VmHWM:");
    std::printf("%d polls: %.1f s CPU (%.2f ms a poll); after poll %d RSS grew %.2f MiB per 10,000 polls; "
                "peak %.1f MiB\n",
                done, cpuSeconds() - cpuStart, (cpuSeconds() - cpuStart) * 1000.0 / done, (from + 1) * step,
                perTenThousand, peak);
    reportFigure(QString("%1 polls: RSS growth per 10,000 after poll %2").arg(done).arg((from + 1) * step),
                 QString("%1 MiB").arg(perTenThousand, 0, 'f', 2), "< 1 MiB", perTenThousand < 1);
    reportFigure(QString("%1 polls: peak RSS").arg(done), QString("%1 MiB").arg(peak, 0, 'f', 1), "< 80 MiB",
                 peak < 80);
    return 0;
}
