// The real viewer program on real X, polling the simulator's 16 units at the
// line's pace, measured from outside: its CPU time (from /proc/PID/stat) per
// later poll against the poll's time on the wire (the bytes the simulator
// wrote, from /proc/PID/io). Three ways in turn: accessibility off, Qt's
// bridge on with nobody listening, and a client listening and asking as a
// screen reader does (bench/atspi_listener.py, or the reader given).
// Needs a display and a session bus, as scripts/bench.sh gives it:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bench_screenreader [polls] [--reader orca]
// (Orca's --replace would end every Orca of the user on the machine.)
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int PollIntervalS = 2;
// Quiet this long on the line parts two polls.
constexpr qint64 QuietMs = 400;
// Polls left out at first: the grid's rows are made then, and parts load.
constexpr int WarmPolls = 3;
constexpr double WireBytesPerSecond = 115200.0 / 10.0;

struct Way
{
    const char* name;
    bool bridge;
    bool listener;
};

// Process-wide CPU, every thread, those ended too.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the program's name, which may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime, fields 14 and 15 of the whole line.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Bytes a process has written, to its terminal too.
qint64 writtenBytes(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

bool holdsFile(qint64 pid, const QString& path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(fds.filePath(fd)) == path)
            return true;
    return false;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

struct Result
{
    double cpu = 0;
    qint64 bytes = 0;
    int polls = 0;
    // What the listener heard, as it reports it.
    QString heard;

    double wire() const { return double(bytes) / WireBytesPerSecond; }
    double percent() const { return 100.0 * cpu / wire(); }
    int events() const
    {
        const auto match = QRegularExpression("events total=(\\d+)").match(heard);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
};

class Measurement
{
public:
    Measurement(const QString& binDir, const Way& way, const QString& reader, int polls)
        : m_bin(binDir), m_way(way), m_reader(reader), m_polls(polls)
    {
    }

    // Throws a text when a part does not start or the viewer does not poll.
    Result run();

private:
    void startSimulator();
    void startListener();
    void startViewer();
    void pressConnect();
    Result measure();
    // What the listener heard since it was last asked.
    QString heardSince();
    void stopAll();

    QString m_bin;
    Way m_way;
    QString m_reader;
    int m_polls;
    QTemporaryDir m_dir;
    QProcess m_simulator;
    QProcess m_listener;
    QProcess m_viewer;
    QString m_port;
};

void Measurement::startSimulator()
{
    m_simulator.start(m_bin + "/../tools/bms-simulator/bms-simulator",
                      {"--units", "16", "--scenario", "slow"});
    if (!m_simulator.waitForReadyRead(5000))
        throw QString("the simulator did not start");
    m_port = QString::fromLocal8Bit(m_simulator.readLine()).trimmed();
}

void Measurement::startListener()
{
    m_listener.setProcessChannelMode(QProcess::MergedChannels);
    if (!m_reader.isEmpty()) {
        // Another reader says nothing when it is ready: it gets the time a start takes.
        m_listener.setStandardInputFile(QProcess::nullDevice());
        m_listener.setStandardOutputFile(m_dir.filePath("reader.txt"));
        m_listener.startCommand(m_reader);
        if (!m_listener.waitForStarted(5000) || m_listener.waitForFinished(8000)) {
            QFile said(m_dir.filePath("reader.txt"));
            said.open(QIODevice::ReadOnly);
            throw QString("the reader ended with %1: %2")
                .arg(m_listener.exitCode())
                .arg(QString::fromLocal8Bit(said.readAll().right(2000)));
        }
        return;
    }
    m_listener.start("/usr/bin/python3", {m_bin + "/atspi_listener.py"});
    if (!m_listener.waitForReadyRead(10000) || !m_listener.readLine().startsWith("listening"))
        throw QString("the listener did not start: ") + m_listener.readAll();
}

void Measurement::startViewer()
{
    // Polling on, in the settings file of a folder of its own.
    QFile ini(m_dir.filePath("QVLVAVAvurir.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        throw QString("no settings file");
    ini.write(QByteArray("[Monitor]\r\npollInterval=") + QByteArray::number(PollIntervalS) + "\r\n");
    ini.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QVL_PROGRAM_DIR", m_dir.path());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // A desktop turns the bridge on when a reader runs; here it is asked for.
    if (m_way.bridge)
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    else
        environment.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    m_viewer.setProcessEnvironment(environment);
    m_viewer.setStandardOutputFile(m_dir.filePath("viewer.txt"));
    m_viewer.setStandardErrorFile(m_dir.filePath("viewer.txt"), QIODevice::Append);
    m_viewer.start(m_bin + "/../src/qvl-battery-viewer", {m_port});
    if (!m_viewer.waitForStarted(5000))
        throw QString("the viewer did not start");
}

// As a person does: a click on Connect, the third of the tool bar's
// 68-pixel buttons at the window's top left. Clicked again while the window
// is still being laid out, until the viewer holds the port.
void Measurement::pressConnect()
{
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--pid",
                             QString::number(m_viewer.processId()), "--name", "Battery-Viewer"});
    if (!search.waitForFinished(20000) || search.exitCode() != 0)
        throw QString("the viewer's window did not appear (is xdotool installed?)");
    const QString window = QString::fromLocal8Bit(search.readAllStandardOutput()).split('\n').first();
    QElapsedTimer wait;
    wait.start();
    while (!holdsFile(m_viewer.processId(), m_port)) {
        if (wait.elapsed() > 15000)
            throw QString("the viewer did not open the port after a click on Connect");
        QProcess click;
        click.start("xdotool", {"mousemove", "--window", window, "175", "30", "click", "1"});
        click.waitForFinished(5000);
        QThread::msleep(1000);
    }
}

// Polls are told apart by the quiet on the line between them. A poll's CPU
// counts from the sample before its first byte to the sample before the next
// poll's first byte, so that what it leaves for later counts too.
Result Measurement::measure()
{
    const qint64 viewer = m_viewer.processId();
    const qint64 simulator = m_simulator.processId();
    QElapsedTimer clock;
    clock.start();
    qint64 lastBytes = writtenBytes(simulator);
    double lastCpu = processCpuSeconds(viewer);
    qint64 lastByteAt = 0;
    bool quiet = true;
    int begun = 0;
    double pollStartCpu = 0;
    qint64 pollBytes = 0;
    Result result;
    const qint64 limit = qint64(WarmPolls + m_polls + 3) * PollIntervalS * 1000 + 10000;
    while (result.polls < m_polls) {
        if (clock.elapsed() > limit)
            throw QString("the viewer polled %1 times in %2 s").arg(begun).arg(limit / 1000);
        if (m_viewer.state() == QProcess::NotRunning)
            throw QString("the viewer ended");
        QThread::usleep(2000);
        const qint64 now = clock.elapsed();
        const qint64 bytes = writtenBytes(simulator);
        const double cpu = processCpuSeconds(viewer);
        if (bytes != lastBytes) {
            if (quiet) {
                if (begun > WarmPolls) {
                    result.cpu += lastCpu - pollStartCpu;
                    result.bytes += pollBytes;
                    ++result.polls;
                }
                // The listener counts from the first poll measured to the end of the last.
                if (begun == WarmPolls || result.polls == m_polls)
                    result.heard = heardSince();
                ++begun;
                pollStartCpu = lastCpu;
                pollBytes = 0;
                quiet = false;
            }
            pollBytes += bytes - lastBytes;
            lastByteAt = now;
        } else if (!quiet && now - lastByteAt > QuietMs) {
            quiet = true;
        }
        lastBytes = bytes;
        lastCpu = cpu;
    }
    return result;
}

QString Measurement::heardSince()
{
    if (m_listener.state() != QProcess::Running || !m_reader.isEmpty())
        return {};
    m_listener.readAll();
    ::kill(pid_t(m_listener.processId()), SIGUSR1);
    QString heard;
    while (!heard.contains("\nend") && !heard.startsWith("end") && m_listener.waitForReadyRead(2000))
        heard += QString::fromLocal8Bit(m_listener.readAll());
    return heard.left(heard.lastIndexOf("end")).trimmed();
}

void Measurement::stopAll()
{
    stop(m_viewer);
    stop(m_listener);
    stop(m_simulator);
}

Result Measurement::run()
{
    if (!m_dir.isValid())
        throw QString("no temporary folder");
    Result result;
    try {
        startSimulator();
        if (m_way.listener)
            startListener();
        startViewer();
        pressConnect();
        result = measure();
    } catch (const QString&) {
        stopAll();
        QFile output(m_dir.filePath("viewer.txt"));
        if (output.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "the viewer said:\n%s\n", output.readAll().right(4000).constData());
        throw;
    }
    stopAll();
    if (m_way.listener && m_reader.isEmpty() && result.events() <= 0)
        throw QString("the listener heard nothing: ") + result.heard;
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    int polls = 20;
    QString reader;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--reader" && i + 1 < arguments.size())
            reader = arguments[++i];
        else
            polls = std::max(1, arguments[i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr,
                     "needs a display and a session bus: xvfb-run -a -s \"-screen 0 1600x1000x24\" "
                     "dbus-run-session -- %s [polls] [--reader COMMAND]\n",
                     argv[0]);
        return 1;
    }
    const Way ways[] = {
        {"accessibility off", false, false},
        {"accessibility bridge on, nobody listening", true, false},
        {"a screen reader listening", true, true},
    };
    const QString bin = QCoreApplication::applicationDirPath();
    for (const Way& way : ways) {
        Result result;
        try {
            result = Measurement(bin, way, reader, polls).run();
        } catch (const QString& error) {
            std::fprintf(stderr, "%s: %s\n", way.name, qPrintable(error));
            return 1;
        }
        const double n = result.polls;
        const QString name = way.listener && !reader.isEmpty() ? "\"" + reader + "\" listening" : way.name;
        std::printf(
            "%s: %d later polls of %.0f bytes, %.0f ms on the wire: %.2f ms viewer CPU each (%.1f %%)\n",
            qPrintable(name), result.polls, double(result.bytes) / n, 1000 * result.wire() / n,
            1000 * result.cpu / n, result.percent());
        if (!result.heard.isEmpty())
            std::printf("heard in them: %s\n", qPrintable(result.heard));
        const QString figure = QString("16-unit poll on X, %1 (%2 later polls)").arg(name).arg(result.polls);
        const QString value = QString("%1 ms CPU, %2 % of %3 ms")
                                  .arg(1000 * result.cpu / n, 0, 'f', 2)
                                  .arg(result.percent(), 0, 'f', 1)
                                  .arg(1000 * result.wire() / n, 0, 'f', 0);
        if (way.listener)
            reportFigure(figure, value, "<= 7 % of wire", result.percent() <= 7);
        else
            reportFigure(figure, value);
        if (result.events() >= 0)
            reportFigure("accessibility events a screen reader hears per later poll",
                         QString::number(result.events() / n, 'f', 1));
    }
    return 0;
}
