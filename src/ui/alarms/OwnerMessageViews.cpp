/*
 * Connects the settings, the alarm notifier and the owner messages dialog. A setup reaches apply()
 * in two ways: from the settings when they are read, and from configure() when the owner accepts
 * the dialog. The notifier takes it first, and the status line then tells the result. Test
 * messages run beside this through NotifyTest, which gets the channels as they stand in the open
 * dialog and answers in tested().
 */
#include "OwnerMessageViews.h"

#include "AlarmPage.h"
#include "OwnerMessagesDialog.h"
#include "core/notify/NotifierSwitch.h"
#include "ground/AppError.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/settings/WindowSettings.h"
#include "ui/widgets/StatusLine.h"

OwnerMessageViews::OwnerMessageViews(NotifierSwitch& notifier, WindowSettings& settings,
                                     const Environment& environment, UserDialogs& dialogs, ErrorReport& errors,
                                     std::function<QString()> stack, const Places& places, QObject* parent)
    : QObject(parent), m_notifier(notifier), m_settings(settings), m_dialogs(dialogs), m_errors(errors),
      m_stack(std::move(stack)), m_places(places), m_test(environment)
{
    connect(places.page, &AlarmPage::ownerMessagesAsked, this, [this] {
        try {
            configure();
        } catch (const std::exception& error) {
            m_errors.report(error);
        }
    });
    connect(&notifier, &NotifierSwitch::event, this, [this](const QString& line, bool problem) {
        m_places.statusLine->say(StatusLine::Source::Notify, line,
                                 problem ? StatusLine::Kind::Problem : StatusLine::Kind::News);
    });
    connect(&m_test, &NotifyTest::finished, this, &OwnerMessageViews::tested);
    // Read while nobody waits for an answer: a problem goes to the status line.
    settings.onNotifySetupRead([this](const NotifySetup& setup) {
        try {
            apply(setup);
        } catch (const AppError& error) {
            m_places.statusLine->say(StatusLine::Source::Notify, error.text(), StatusLine::Kind::Problem);
        }
    });
}

void OwnerMessageViews::apply(const NotifySetup& setup)
{
    // Noted before the new setup is applied: a change from on to off gets a line, while a setup
    // that is off when the notifier was off already says nothing.
    const bool wasOn = m_notifier.on();
    m_notifier.apply(setup);
    if (m_notifier.on())
        m_places.statusLine->say(
            StatusLine::Source::Notify,
            QStringLiteral("Alarms are sent by %1")
                .arg(m_notifier.notifier()->channelNames().join(QStringLiteral(", "))));
    else if (wasOn)
        m_places.statusLine->say(StatusLine::Source::Notify, QStringLiteral("Alarms are no longer sent to the owner"));
}

void OwnerMessageViews::configure()
{
    OwnerMessagesDialog dialog(m_places.dialogParent);
    dialog.fill(m_settings.notifySetup());
    // Set while the dialog is up so that test() and tested() can reach it, and cleared after exec
    // so that a later test result leaves the dialog alone.
    m_dialog = &dialog;
    connect(&dialog, &OwnerMessagesDialog::testAsked, this, &OwnerMessageViews::test);
    const int answer = m_dialogs.exec(dialog);
    m_dialog = nullptr;
    if (answer != QDialog::Accepted)
        return;
    const NotifySetup setup = dialog.setup();
    // Handed to the settings before it is applied, so they have what the owner accepted even if
    // apply() throws.
    m_settings.setNotifySetup(setup);
    apply(setup);
}

void OwnerMessageViews::test()
{
    if (!m_dialog)
        return;
    try {
        // Started first: if this throws AppError the button has not been switched off, and the
        // owner can correct the fields and try again.
        m_test.start(m_dialog->setup().channels, m_stack());
        m_dialog->setTesting(true);
    } catch (const AppError& error) {
        m_errors.report(error);
    }
}

void OwnerMessageViews::tested(const QStringList& delivered, const QStringList& failed)
{
    if (m_dialog)
        m_dialog->setTesting(false);
    if (failed.isEmpty()) {
        m_dialogs.message(ErrorReport::Title,
                          QStringLiteral("The test message was sent by %1.").arg(delivered.join(QStringLiteral(", "))),
                          UserDialogs::Icon::Information);
        return;
    }
    // With "A" delivered and "B" and "C" failed, the text is "The test message could not be sent
    // by B; C", with "It was sent by A" on a second line.
    QString text = QStringLiteral("The test message could not be sent by %1").arg(failed.join(QStringLiteral("; ")));
    if (!delivered.isEmpty())
        text += QStringLiteral("\nIt was sent by %1").arg(delivered.join(QStringLiteral(", ")));
    m_errors.report(text);
}
