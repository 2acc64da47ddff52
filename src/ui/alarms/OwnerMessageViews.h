#pragma once

#include "core/notify/NotifyTest.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AlarmPage;
class Environment;
class ErrorReport;
class NotifierSwitch;
class OwnerMessagesDialog;
class StatusLine;
class UserDialogs;
class WindowSettings;
struct NotifySetup;

// The messages to the owner in the window: the dialog the Alarms page opens,
// its test message, the settings Load reads, and what the notifier says, on
// the status line. Nothing is sent until the owner turns it on.
class OwnerMessageViews : public QObject
{
    Q_OBJECT
public:
    struct Places
    {
        AlarmPage* page;
        StatusLine* statusLine;
        QWidget* dialogParent;
    };

    OwnerMessageViews(NotifierSwitch& notifier, WindowSettings& settings, const Environment& environment,
                      UserDialogs& dialogs, ErrorReport& errors, std::function<QString()> stack,
                      const Places& places, QObject* parent = nullptr);

    // The dialog; what the owner accepts is used at once and kept by Save.
    void configure();

private:
    // Throws AppError when the setup cannot work.
    void apply(const NotifySetup& setup);
    void test();
    void tested(const QStringList& delivered, const QStringList& failed);

    NotifierSwitch& m_notifier;
    WindowSettings& m_settings;
    UserDialogs& m_dialogs;
    ErrorReport& m_errors;
    std::function<QString()> m_stack;
    Places m_places;
    NotifyTest m_test;
    QPointer<OwnerMessagesDialog> m_dialog;
};
