// CPU time to read a cell table, from the reply's lines as the session hands
// them on to every cell's figures and each module's lowest, highest and
// spread: a high-voltage string of 120 cells (paged, its properties above the
// header) and a low-voltage module of 16. Against the table's time on the
// wire at 115200 baud (10 bits a byte).
// Then what the viewer does with it: the monitor's whole way (the last
// sweep, its summary, the alarms, the Cells page's models), and a sweep of 16
// low-voltage modules asked of the simulator at the line's real pace, the
// viewer's CPU against the sweep's time on the wire.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "BenchViewer.h"
#include "core/alarms/AlarmTracker.h"
#include "core/cells/CellSummary.h"
#include "core/cells/LastCellSweep.h"
#include "core/replies/CellTableParser.h"
#include "ui/cells/CellPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QStringList>
#include <QTabWidget>
#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Counts paint events per widget class while it lives: where a sweep's repaints go.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    Q_NEVER_INLINE void print() const
    {
        QList<std::pair<int, QString>> sorted;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.rbegin(), sorted.rend());
        QStringList parts;
        for (const auto& [count, name] : sorted)
            parts << QString("%1 %2").arg(name).arg(count);
        std::printf("    paints: %s\n", qPrintable(parts.isEmpty() ? QString("none") : parts.join(", ")));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QObject* named = watched;
            // A viewport or scroll bar is counted under the view it belongs to.
            while (named->parent() && (named->objectName().isEmpty() || named->objectName().startsWith("qt_")))
                named = named->parent();
            const QString name = named->objectName().isEmpty() ? QString(named->metaObject()->className())
                                                                : named->objectName();
            ++m_counts[name];
        }
        return false;
    }

private:
    QHash<QString, int> m_counts;
};

// Keeps the measured work from being optimised away.
volatile int g_check = 0;

const QString Pager = QStringLiteral("Press [Enter] to be continued,other key to exit");

QStringList stringTable(int cells)
{
    QStringList lines{"bat", "@", "Time: 2025-12-05 05:11:10", "A.Tempr: 20933", "C.Curr : 25000   mA",
                      "D.Curr : -25000  mA", "B.State: Idle", "BalVolt: 3360",
                      "Bat  Volt Curr    Tempr   V.State T.State AH(mAH)       WH(mWH)            Bal"};
    for (int cell = 0; cell < cells; ++cell) {
        if (cell > 0 && cell % 30 == 0)
            lines << Pager << QString(Pager.size(), ' ');
        lines << QString("%1%2 -1200   %3   Normal  Normal   59%    29465  58%        92932   %4")
                     .arg(cell, -5)
                     .arg(3240 + cell % 50)
                     .arg(19000 + cell % 7 * 100)
                     .arg(cell % 17 == 0 ? "Y" : "N");
    }
    return lines << "Command completed successfully"
                 << "$$";
}

QStringList moduleTable(int cells)
{
    QStringList lines{"bat 3", "@",
                      "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  "
                      "SOC      Coulomb      BAL"};
    for (int cell = 0; cell < cells; ++cell) {
        lines << QString("%1%2 4076     %3    Charge       Normal       Normal       Normal       89%      "
                         "42586 mAH    N")
                     .arg(cell, -9)
                     .arg(3370 + cell % 13, -8)
                     .arg(14000 + cell % 3 * 1000);
    }
    return lines << "Command completed successfully"
                 << "$$";
}

struct Spread
{
    int lowest = 0;
    int highest = 0;
    int weakest = -1;
};

// What a view makes of the readings: each module's lowest and highest cell.
Spread spreadOf(const CellTable& table)
{
    Spread spread{INT_MAX, INT_MIN, -1};
    for (const CellReading& r : table.readings) {
        if (r.voltageMv < spread.lowest) {
            spread.lowest = r.voltageMv;
            spread.weakest = r.cell;
        }
        spread.highest = std::max(spread.highest, r.voltageMv);
    }
    return spread;
}

void measure(const char* name, const QStringList& lines, int module, int cells, int rounds)
{
    qsizetype bytes = 0;
    for (const QString& line : lines)
        bytes += line.size() + 3; // a row ends in CR CR LF at most
    const double wireSeconds = double(bytes) * 10.0 / 115200.0;
    int check = 0;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        const CellTable table = CellTableParser::parse(lines, module);
        check += int(table.readings.size()) + spreadOf(table).weakest;
    }
    const double each = (cpuSeconds() - start) / rounds;
    const CellTable table = CellTableParser::parse(lines, module);
    if (table.readings.size() != cells || !table.warnings.isEmpty()) {
        std::fprintf(stderr, "%s: read %d of %d cells: %s\n", name, int(table.readings.size()), cells,
                     qPrintable(table.warnings.join(QLatin1Char(' '))));
        return;
    }
    g_check = check;
    std::printf("%-34s %8.1f us CPU per table (%.3f %% of its %.0f ms on the wire)\n", name, each * 1e6,
                100.0 * each / wireSeconds, wireSeconds * 1000);
    reportWireShare(name, each, wireSeconds, 1);
}

// The core's way with a reply: read, kept as the last sweep, summed up, judged for alarms.
void measureCoreWay(const QStringList& lines, int rounds)
{
    LastCellSweep sweep;
    AlarmTracker alarms;
    const QDateTime now = QDateTime::currentDateTime();
    int check = 0;
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        const CellTable table = CellTableParser::parse(lines, CellReading::WholeString);
        sweep.take(table, now);
        alarms.cellTable(table, now);
        check += int(CellSummary::ofSweep(sweep).modules.size());
    }
    g_check = check;
    const double each = (cpuSeconds() - start) / rounds;
    std::printf("%-34s %8.1f us CPU per table\n", "  read, kept, summed up, judged", each * 1e6);
    reportFigure("120-cell table read, kept, summed up, judged", QString("%1 us CPU").arg(each * 1e6, 0, 'f', 1),
                 "<= 1000 us", each <= 1e-3);
}

// The viewer's monitor with the Cells page shown: the models are rebuilt
// and the page painted for each table.
void measureViewerWay(QApplication& app, const QStringList& lines, int rounds)
{
    BenchViewer viewer(QStringLiteral("/dev/null"));
    QTabWidget* pages = viewer.window.ui().readingPages;
    pages->setCurrentWidget(viewer.window.cellPage());
    ConsoleReply reply;
    reply.command = QStringLiteral("bat");
    reply.lines = lines;
    reply.sent = true;
    viewer.window.link().readReply(reply); // the first shows the table and sizes its columns
    app.processEvents();
    const double start = cpuSeconds();
    for (int i = 0; i < rounds; ++i) {
        viewer.window.link().readReply(reply);
        viewer.window.cellPage()->repaint();
    }
    const double each = (cpuSeconds() - start) / rounds;
    std::printf("%-34s %8.1f us CPU per table (%d cells on the page)\n", "  interpreted and painted in the viewer",
                each * 1e6, viewer.window.cellSweep().cellCount());
}

// "bat 1" to "bat 16" asked of a low-voltage simulator, one after the other
// as a sweep over 16 polls asks them, with the Cells page shown: the first
// sweep fills the page, a later one finds its modules there. `paced`: the
// simulator sends at 115200 baud, as the line does; otherwise each reply at
// once, which leaves the viewer's own work without the line's many wake-ups.
void measureSweep(bool paced)
{
    QProcess sim;
    const QString path = startSimulator(
        sim, {"--scenario", paced ? "slow" : "normal", "--firmware", "lv", "--units", "16", "--cells", "16"});
    if (path.isEmpty())
        return;
    BenchViewer viewer(path);
    MainWindow& window = viewer.window;
    window.ui().readingPages->setCurrentWidget(window.cellPage());
    window.firstPollDelay().stop();
    window.comPort().open();
    qsizetype bytes = 0;
    QObject::connect(&window.session(), &ConsoleSession::replyReceived, [&](const ConsoleReply& reply) {
        for (const QString& line : reply.lines)
            bytes += line.size() + 3;
    });
    QObject::connect(&window.session(), &ConsoleSession::sending,
                     [&](const QString& command) { bytes += command.size() + 2; });
    // Waits in an event loop, as the viewer does between replies: a loop
    // that spun on processEvents would count its own spinning.
    QEventLoop waiting;
    QObject::connect(&window.session(), &ConsoleSession::replyReceived, &waiting, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &waiting, &QEventLoop::quit);
    std::printf("sweep of 16 modules x 16 cells in the viewer, Cells page shown, %s:\n",
                paced ? "simulator at 115200 baud" : "each reply at once");
    for (const char* which : {"first sweep (fills the page)", "later sweep"}) {
        bytes = 0;
        const PaintCounter paints;
        QElapsedTimer wall;
        wall.start();
        const double start = cpuSeconds();
        for (int module = 1; module <= 16; ++module) {
            window.session().send(QStringLiteral("bat %1").arg(module));
            giveUp.start(60000);
            waiting.exec();
            window.firstPollDelay().stop(); // nothing but the sweep on the line
        }
        const double cpu = cpuSeconds() - start;
        const double wire = double(bytes) * 10.0 / 115200.0;
        std::printf("  %-29s %.0f ms on the wire (%.0f ms elapsed), %.1f ms viewer CPU = %.2f %% of the wire time\n",
                    which, wire * 1000, wall.elapsed() * 1.0, cpu * 1000, 100.0 * cpu / wire);
        paints.print();
        reportWireShare(QString("16-module sweep in the viewer, %1, %2").arg(paced ? "paced" : "at once", which), cpu,
                        wire, 2);
    }
    if (window.cellSweep().cellCount() != 256)
        std::fprintf(stderr, "the page holds %d cells, not 256\n", window.cellSweep().cellCount());
    sim.terminate();
    sim.waitForFinished(3000);
}

} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("QVL_BENCH_ROUNDS")
                           : 2000;
    // QVL_BENCH_SWEEP_ONLY=paced or at-once: that sweep alone, for a profiler.
    if (const QByteArray only = qgetenv("QVL_BENCH_SWEEP_ONLY"); !only.isEmpty()) {
        measureSweep(only == "paced");
        return 0;
    }
    measure("bat, string of 120 cells, paged", stringTable(120), CellReading::WholeString, 120, rounds);
    measure("bat, string of 60 cells", stringTable(60), CellReading::WholeString, 60, rounds);
    measure("bat 3, module of 16 cells", moduleTable(16), 3, 16, rounds * 4);
    // A sweep of 16 low-voltage modules: 16 listings of 16 cells.
    const QStringList module = moduleTable(16);
    double start = cpuSeconds();
    for (int i = 0; i < rounds / 10; ++i) {
        for (int m = 1; m <= 16; ++m)
            g_check = g_check + spreadOf(CellTableParser::parse(module, m)).weakest;
    }
    const double sweep = (cpuSeconds() - start) / (rounds / 10);
    qsizetype bytes = 0;
    for (const QString& line : module)
        bytes += line.size() + 3;
    const double wire = 16 * double(bytes) * 10.0 / 115200.0;
    std::printf("%-34s %8.1f us CPU per sweep (%.3f %% of its %.0f ms on the wire)\n", "sweep of 16 modules x 16 cells",
                sweep * 1e6, 100.0 * sweep / wire, wire * 1000);
    reportWireShare("sweep of 16 modules x 16 cells", sweep, wire, 1);

    std::printf("\nbat, string of 120 cells, paged:\n");
    measureCoreWay(stringTable(120), rounds);
    measureViewerWay(app, stringTable(120), std::max(1, rounds / 10));
    std::printf("\n");
    measureSweep(true);
    measureSweep(false);
    return 0;
}
