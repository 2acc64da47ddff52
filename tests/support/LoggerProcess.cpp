/*
 * Starts the logger as a child process and turns its standard error into whole lines that tests
 * can wait for or search. Output enters through take(), which the reading methods call first, so
 * the list of lines only grows and an index into it stays good. A logger still running when the
 * object goes is killed.
 */
#include "LoggerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

QString LoggerProcess::program()
{
    return QStringLiteral(QVL_LOGGER);
}

LoggerProcess::LoggerProcess(const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProgram(program());
    m_process.setArguments(arguments);
    m_process.setProcessEnvironment(environment);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        qFatal("qvl-battery-logger did not start");
}

LoggerProcess::~LoggerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

void LoggerProcess::signal(int number)
{
    // processId() is 0 once the process has ended, and kill() with 0 would signal the test's own
    // process group.
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), number);
}

bool LoggerProcess::waitForExit(int ms)
{
    // waitForFinished() returns false for a process that has already ended, so the state is asked
    // first.
    const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
    take();
    return ended;
}

// Output comes in pieces that may end inside a line. The unfinished rest stays in m_pending until
// its line break comes.
void LoggerProcess::take()
{
    m_pending += m_process.readAllStandardError();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines << QString::fromLocal8Bit(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

QStringList LoggerProcess::lines()
{
    take();
    return m_lines;
}

qint64 LoggerProcess::stopAndCountReadings(qint64* waiting)
{
    signal(SIGTERM);
    if (!waitForExit(20000) || exitCode() != 0)
        return -1;
    // The last count line is the one of the end; SIGUSR1 asks for earlier ones.
    const QStringList counts = lines().filter(QStringLiteral("Counts:"));
    // "44 reading(s) read, 0 waiting" gives 44 as the result and 0 in `waiting`. Without a count
    // line an empty text is matched, which leads to -1.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) reading\\(s\\) read, (\\d+) waiting"))
            .match(counts.isEmpty() ? QString() : counts.last());
    if (!m.hasMatch())
        return -1;
    if (waiting)
        *waiting = m.captured(2).toLongLong();
    return m.captured(1).toLongLong();
}

int LoggerProcess::waitForLine(const QString& part, int from, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        take();
        for (int i = from; i < m_lines.size(); ++i) {
            if (m_lines[i].contains(part))
                return i;
        }
        if (deadline.hasExpired())
            return -1;
        if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
            return -1;
        m_process.waitForReadyRead(50);
        QTest::qWait(10);
    }
}

QString LoggerProcess::journal()
{
    take();
    return m_lines.join('\n');
}
