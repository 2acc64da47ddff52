// CPU time from the last byte of a "unit" reply to grid and chart updated,
// against the reply's time on the wire at 115200 baud.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "ground/Environment.h"
#include "window/MainWindow.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/console/ConsoleView.h"
#include "ui/replies/CapacityChart.h"
#include "core/storage/DatabaseModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Feeds a made-up reply straight into the window's link, with no serial port or simulator, and
// takes CPU time around it. unitReply() builds the text once per stack size; main() then plays it
// for many rounds, timing the interpretation and the repaint apart, and prints the mean of each
// against the wire time.
QString unitReply(int units)
{
    QString reply =
        "unit\n@\nIndex  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
        "Temp.St  Coulomb  Time                 WH.Coulomb\n";
    // Units 1 to n; a full stack of 100 uses the numbers 0 to 99.
    for (int unit = units == 100 ? 0 : 1; unit <= (units == 100 ? 99 : units); ++unit) {
        // The two percentages vary by unit but stay in range: unit 45 gives 60 + 5 = 65 % and 58 +
        // 5 = 63 %.
        reply +=
            QString("%1      49871  -1200  23000  22400  23400  3320   3330   Dischg   Normal   Normal   "
                    "Normal   %2%      2025-03-16 14:05:33  %3%\n")
                .arg(unit)
                .arg(60 + unit % 40)
                .arg(58 + unit % 40);
    }
    return reply + "Command completed successfully\n$$\n";
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchEnvironment environment;
    SilentDialogs dialogs;
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    window.resize(1400, 900);
    window.show();
    app.processEvents();
    window.ui().commandEdit->setText("unit");
    for (int units : {16, 100}) {
        const QString reply = unitReply(units);
        // Each line break counts twice, for the carriage return sent with it, and a byte costs ten
        // bits with start and stop bit: 1152 bytes take 0.1 s.
        const double wireSeconds = double(reply.size() + reply.count('\n')) * 10.0 / 115200.0;
        // Unset, zero, negative or unreadable values all fall back to 200 rounds.
        const int rounds = qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS")
                               : 200;
        double interpret = 0;
        double repaint = 0;
        for (int i = 0; i < rounds; ++i) {
            const ConsoleReply value{"unit", reply.split('\n'), true};
            // Works off what the last round left in the queue, so that it is not charged to this
            // round's measurement.
            app.processEvents();
            const double start = cpuSeconds();
            window.link().readReply(value);
            window.ui().capacityChart->labels(); // chart rebuilt
            const double interpreted = cpuSeconds();
            app.processEvents(); // everything repainted
            interpret += interpreted - start;
            repaint += cpuSeconds() - interpreted;
            // Stopped after the last clock reading, so the stop itself is in neither sum.
            window.firstPollDelay().stop();
        }
        const double each = interpret / rounds;
        const double drawn = repaint / rounds;
        std::printf(
            "%2d units: %.3f ms CPU to store, grid model and chart (%.2f %% of the %.1f ms on the wire); "
            "repainting the window after it %.3f ms (%.2f %%)\n",
            units, each * 1000, 100.0 * each / wireSeconds, wireSeconds * 1000, drawn * 1000,
            100.0 * drawn / wireSeconds);
        reportWireShare(QString("%1 units: store, grid model, chart").arg(units), each, wireSeconds, 1);
    }
    return 0;
}
