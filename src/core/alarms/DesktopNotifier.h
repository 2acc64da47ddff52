#pragma once

#include <QObject>
#include <QString>

struct Alarm;

// Tells the desktop's notification service (freedesktop, over the session
// D-Bus) of a raised alarm. A desktop without one is no error: the Alarms page
// and the status line still say it. Never waits for the service.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString Path = QStringLiteral("/org/freedesktop/Notifications");

    explicit DesktopNotifier(QObject* parent = nullptr);

    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }
    // Sends when enabled; false when there was no bus to send on.
    bool notify(const Alarm& alarm);

    static QString summary(const Alarm& alarm);
    static QString body(const Alarm& alarm);

signals:
    // The service refused or is missing; said once per run.
    void unavailable(const QString& reason);

private:
    bool m_enabled = false;
    bool m_saidUnavailable = false;
};
