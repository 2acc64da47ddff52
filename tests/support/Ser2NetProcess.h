#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real ser2net in front of a device (the simulator's or a test's pseudo
// terminal), on a free port of 127.0.0.1, raw or as a telnet COM port
// (RFC 2217). It runs in the foreground and goes with this object.
class Ser2NetProcess
{
public:
    enum class Mode { Raw, Rfc2217 };

    // The program, or empty when ser2net is not installed.
    static QString program();

    Ser2NetProcess(const QString& device, Mode mode);
    ~Ser2NetProcess();

    // Starts it (again, on the same port) and waits until it takes
    // connections; false with `error()` saying why.
    bool start();
    // Gone at once, as a crash or a power cut takes it.
    void kill();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    const QString& error() const { return m_error; }

    quint16 port() const { return m_port; }
    // The port name that reaches the device through it: tcp://... or rfc2217://...
    QString portName() const;

private:
    bool launch();
    bool listening() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_device;
    Mode m_mode;
    quint16 m_port = 0;
    QString m_error;
};
