#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The real qvl-battery-logger binary, run as the service would run it: its
// journal lines (standard error) collected, signals sent as systemd sends them.
class LoggerProcess
{
public:
    static QString program();

    explicit LoggerProcess(const QStringList& arguments,
                           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~LoggerProcess();

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // SIGTERM, SIGKILL, SIGUSR1 ...
    void signal(int number);
    bool waitForExit(int ms);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // The journal lines so far.
    QStringList lines();
    // Waits, with events running, until a line from `from` on holds `part`;
    // returns its index or -1.
    int waitForLine(const QString& part, int from = 0, int ms = 20000);
    // Everything on standard error, for failure messages.
    QString journal();
    // Ends it as systemd does and reads its last line of counts ("Counts: ...
    // 44 reading(s) read, 0 waiting for the database; ..."): the readings read,
    // and in `waiting` those still waiting. -1 when it did not end well.
    qint64 stopAndCountReadings(qint64* waiting = nullptr);

private:
    void take();

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};
