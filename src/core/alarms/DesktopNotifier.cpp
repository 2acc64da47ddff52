/*
 * Sends an alarm as a desktop notification over the session D-Bus without waiting for the answer.
 * A missing bus shows at once in notify, while a refusal by the service arrives later in the
 * watcher's callback. Both paths share m_saidUnavailable, so whichever comes first is the one
 * reported.
 */
#include "DesktopNotifier.h"

#include "core/records/Alarm.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

QString DesktopNotifier::summary(const Alarm& alarm)
{
    return alarm.module.isEmpty() ? QStringLiteral("Battery alarm")
                                  : QStringLiteral("Battery alarm: module %1").arg(alarm.module);
}

QString DesktopNotifier::body(const Alarm& alarm)
{
    QString text = alarm.what;
    if (!alarm.cell.isEmpty())
        text = QStringLiteral("Cell %1: %2").arg(alarm.cell, text);
    // The value is added only if the text does not already hold it: "AH % outside 0-100" gains "
    // (104%)", while "Volt.St is Low" stays as it is.
    if (!alarm.value.isEmpty() && !alarm.what.contains(alarm.value))
        text += QStringLiteral(" (%1)").arg(alarm.value);
    return text;
}

bool DesktopNotifier::notify(const Alarm& alarm)
{
    if (!m_enabled)
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!std::exchange(m_saidUnavailable, true))
            emit unavailable(QStringLiteral("no desktop session bus"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Plain text: a notification server may read markup in the body.
    QString text = body(alarm).toHtmlEscaped();
    // The order and exact types form the signature the service expects, hence the casts. The 0
    // asks for a new notification instead of replacing one, urgency 2 is critical, and -1 leaves
    // the display time to the server.
    call << QStringLiteral("QVL Battery-Viewer") << uint(0) << QStringLiteral("battery-caution") << summary(alarm)
         << text << QStringList() << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}}
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError() && !std::exchange(m_saidUnavailable, true))
            emit unavailable(done->error().message());
    });
    // True means the call was sent, not that the notification was shown.
    return true;
}
