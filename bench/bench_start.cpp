// Start-up of the viewer against an empty main window with a label, started
// in turn in the same run: time from starting the process to its window
// mapped and to its first frame painted, the CPU time it took to painted,
// and resident memory after a second of idling; and "--version" of the real
// program against a bare QCoreApplication (this program with "core").
// Also, to painted, the viewer's visible controls made plainly with Qt
// (bench_start_controls): what Qt itself costs for such a window.
// Medians of the rounds.
// Usage: bench_start [rounds]
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <time.h>

namespace {
// CLOCK_MONOTONIC is one clock for all processes of the machine and is not moved when the wall
// time is set, so a time printed by a child can be compared with one read here. 2 s and 5 ns give
// 2000000005.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The samples of one program, a value added to each list per round when the child prints that
// line; only their medians are reported.
struct Start
{
    QList<double> mappedMs;
    QList<double> paintedMs;
    QList<double> cpuMs;
    QList<double> rssMiB;
};

// The child must end by itself within 30 s with code 0, having printed its figures as "name value"
// lines. False means that it did not, and main then gives up the whole run.
bool startOnce(const QString& program, Start& start)
{
    QProcess child;
    // Error output stays apart, so that it cannot mix with the lines parsed below and can be shown
    // when the child fails.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Read before start(), so that creating the process counts too.
    const qint64 before = monotonicNs();
    child.start(program, {});
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end well: %s\n", qPrintable(program),
                     child.readAllStandardError().constData());
        // Matters after a timeout, when the child is still running.
        child.kill();
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Skips whatever is not a name and a value, such as the empty piece after the last
        // newline.
        if (parts.size() != 2)
            continue;
        // The child prints clock readings here, not durations: started at 5000000000 and mapped at
        // 5120000000 gives 120 ms. The "cpu" and "rss" values are taken as they come.
        if (parts[0] == "mapped")
            start.mappedMs << (parts[1].toLongLong() - before) / 1e6;
        else if (parts[0] == "painted")
            start.paintedMs << (parts[1].toLongLong() - before) / 1e6;
        else if (parts[0] == "cpu")
            start.cpuMs << parts[1].toDouble();
        else if (parts[0] == "rss")
            start.rssMiB << parts[1].toDouble();
    }
    return true;
}

// Wall time of the whole life of a process, from before its start until it has ended.
double runMs(const QString& program, const QStringList& arguments)
{
    QProcess child;
    const qint64 before = monotonicNs();
    child.start(program, arguments);
    child.waitForFinished(30000);
    return (monotonicNs() - before) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    // The child's side of the comparison: runMs() starts this same program with "core". It must
    // come before everything else, so that only a bare application object is paid for.
    if (argc > 1 && qstrcmp(argv[1], "core") == 0) {
        const QCoreApplication bare(argc, argv);
        std::printf("bare 1\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    // A text that is no number reads as 0 and is raised to 1 round. With the default of 7 the
    // median is the fourth value in order.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString viewer = dir + "/../src/bench_start_viewer";
    const QString label = dir + "/bench_start_label";
    const QString controls = dir + "/bench_start_controls";
    const QString program = dir + "/../src/qvl-battery-viewer";
    // The children inherit this, so it must be set before the first start. A platform already
    // chosen outside is kept.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen").toLocal8Bit());

    Start viewerStart;
    Start labelStart;
    Start controlsStart;
    QList<double> versionMs;
    QList<double> bareMs;
    for (int round = 0; round < rounds; ++round) {
        // In turn, so that a busy moment of the machine falls on both.
        if (!startOnce(label, labelStart) || !startOnce(viewer, viewerStart) ||
            !startOnce(controls, controlsStart))
            return 1;
        versionMs << runMs(program, {"--version"});
        bareMs << runMs(QCoreApplication::applicationFilePath(), {"core"});
    }
    // The ratio is viewer over label window: 120 ms against 100 ms prints 1.20 times.
    const auto line = [](const char* what, double viewerValue, double labelValue, const char* unit) {
        std::printf("%-22s viewer %7.1f %s, label window %7.1f %s: %.2f times\n", what, viewerValue, unit,
                    labelValue, unit, viewerValue / labelValue);
    };
    const double mapped = median(viewerStart.mappedMs);
    const double painted = median(viewerStart.paintedMs);
    const double rss = median(viewerStart.rssMiB);
    line("start to mapped", mapped, median(labelStart.mappedMs), "ms");
    line("start to painted", painted, median(labelStart.paintedMs), "ms");
    line("CPU to painted", median(viewerStart.cpuMs), median(labelStart.cpuMs), "ms");
    line("idle RSS", rss, median(labelStart.rssMiB), "MiB");
    const double controlsPainted = median(controlsStart.paintedMs);
    // The two ratios split the viewer's cost. With label 100, controls 150 and viewer 180 ms they
    // are 1.50 for the plain controls and 1.20 for what the viewer adds; their product is the 1.80
    // of the viewer against the label.
    std::printf("%-22s plain controls %7.1f ms: %.2f times the label window; the viewer %.2f times them\n",
                "start to painted", controlsPainted, controlsPainted / median(labelStart.paintedMs),
                painted / controlsPainted);
    const double controlsRss = median(controlsStart.rssMiB);
    std::printf("%-22s plain controls %7.1f MiB: %.2f times the label window; the viewer %.2f times them\n",
                "idle RSS", controlsRss, controlsRss / median(labelStart.rssMiB), rss / controlsRss);
    std::printf("%-22s viewer %7.1f ms, bare QCoreApplication %7.1f ms: %.2f times (medians of %d)\n",
                "--version", median(versionMs), median(bareMs), median(versionMs) / median(bareMs), rounds);
    // Joins a value with its quotient: 130 against 100 reads "130.0 (1.30 times)".
    const auto ratio = [](double a, double b) {
        return QString("%1 (%2 times)").arg(a, 0, 'f', 1).arg(a / b, 0, 'f', 2);
    };
    reportFigure("start to mapped, ms (against label window)", ratio(mapped, median(labelStart.mappedMs)));
    // The limit is checked on the unrounded medians: with a label of 100 ms, 130.4 ms is shown as
    // 1.30 times and yet fails.
    reportFigure("start to painted, ms (against label window)", ratio(painted, median(labelStart.paintedMs)),
                 "<= 1.3 times", painted <= 1.3 * median(labelStart.paintedMs));
    reportFigure("start to painted, plain controls, ms (against label window)",
                 ratio(controlsPainted, median(labelStart.paintedMs)));
    reportFigure("start to painted, ms (against plain controls)", ratio(painted, controlsPainted));
    reportFigure("CPU to painted, ms (against label window)",
                 ratio(median(viewerStart.cpuMs), median(labelStart.cpuMs)));
    reportFigure("--version, ms (against bare QCoreApplication)", ratio(median(versionMs), median(bareMs)),
                 "<= 2 times", median(versionMs) <= 2 * median(bareMs));
    reportFigure("idle RSS, MiB (against label window)", ratio(rss, median(labelStart.rssMiB)),
                 "<= 1.3 times", rss <= 1.3 * median(labelStart.rssMiB));
    return 0;
}
