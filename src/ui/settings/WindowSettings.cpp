/*
 * Moves the settings between the file, the window's controls and the port and session that use
 * them. load() applies the port's section first and then the program's options; save() writes the
 * same two parts back. Values without a control here, such as the stack and the alarm options, are
 * kept in members from one read to the next write. While the memory store is held, the database
 * choice lives in m_heldDatabaseChoice instead of the check box.
 */
#include "WindowSettings.h"

#include "ground/AppError.h"
#include "ui/widgets/StatusLine.h"

#include "ground/Environment.h"
#include "ui/widgets/SplitterPosition.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/pictures/PictureIndex.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "ui/pictures/ImageModule.h"
#include "core/settings/SettingsStorage.h"
#include "LineConfigDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

WindowSettings::WindowSettings(const Widgets& ui, const Environment& environment, UserDialogs& dialogs,
                               ComPort& port, ConsoleSession& session, QWidget* dialogParent)
    : m_ui(ui), m_environment(environment), m_dialogs(dialogs), m_port(port), m_session(session),
      m_dialogParent(dialogParent), m_topVert(new SplitterPosition(ui.readingSplitter)),
      m_bottom(new SplitterPosition(ui.consoleSplitter))
{
}

QString WindowSettings::path() const
{
    return SettingsStorage(m_environment.programDir()).path();
}

// Changes the kept text, which a save writes, together with the session's, so that the two stay
// the same.
void WindowSettings::setTerminator(const QString& chars)
{
    Terminator = chars;
    m_session.setTerminator(chars);
}

void WindowSettings::setAlarmOptions(const AlarmOptions& options)
{
    m_alarms = options;
    if (m_onAlarmOptions)
        m_onAlarmOptions(options);
}

void WindowSettings::load()
{
    SettingsStorage(m_environment.programDir()).loadPort(m_port);
    readProgram();
}

// A held choice of false still counts as held, since the test below asks whether there is a value.
// The choice read then replaces the held one and the box stays off.
void WindowSettings::readProgram()
{
    const SettingsStorage storage(m_environment.programDir());
    const ProgramOptions options = storage.loadProgram();
    // A change of state runs the store switch right here, as a click would.
    if (m_heldDatabaseChoice)
        m_heldDatabaseChoice = options.useOracleDatabase;
    else
        m_ui.useDatabaseBox->setChecked(options.useOracleDatabase);
    m_ui.autoExportBox->setChecked(options.autoExport);
    m_topVert->setPosition(options.topVertSplitter);
    m_bottom->setPosition(options.bottomSplitter);
    setTerminator(options.cmdEndChar);
    const MonitorOptions monitor = storage.loadMonitor();
    m_ui.pollIntervalBox->setValue(monitor.pollInterval);
    m_ui.reconnectBox->setChecked(monitor.reconnect);
    m_ui.cellIntervalBox->setValue(monitor.cellInterval);
    m_stack = monitor.stack;
    setAlarmOptions(monitor.alarms);
    m_notify = monitor.notify;
    if (m_onNotifyRead)
        m_onNotifyRead(m_notify);
}

void WindowSettings::save()
{
    SettingsStorage(m_environment.programDir()).savePort(m_port.settings());
    writeProgram();
    m_ui.statusLine->say(StatusLine::Source::Settings, QStringLiteral("Settings saved to %1").arg(path()));
}

void WindowSettings::writeProgram()
{
    ProgramOptions options;
    // While held, the box is off for this run only, so its state must not reach the file.
    options.useOracleDatabase = m_heldDatabaseChoice.value_or(m_ui.useDatabaseBox->isChecked());
    options.autoExport = m_ui.autoExportBox->isChecked();
    options.topVertSplitter = m_topVert->position();
    options.bottomSplitter = m_bottom->position();
    options.cmdEndChar = Terminator;
    MonitorOptions monitor;
    monitor.pollInterval = m_ui.pollIntervalBox->value();
    monitor.reconnect = m_ui.reconnectBox->isChecked();
    monitor.cellInterval = m_ui.cellIntervalBox->value();
    monitor.stack = m_stack;
    monitor.alarms = m_alarms;
    monitor.notify = m_notify;
    SettingsStorage(m_environment.programDir()).saveProgram(options, monitor);
}

void WindowSettings::holdMemoryStore()
{
    // The choice is taken before the box is unticked, and only once: a second call would find the
    // box off and replace a held true with false.
    if (!m_heldDatabaseChoice)
        m_heldDatabaseChoice = m_ui.useDatabaseBox->isChecked();
    m_ui.useDatabaseBox->setChecked(false);
    m_ui.useDatabaseBox->setEnabled(false);
    m_ui.useDatabaseBox->setToolTip(QStringLiteral("The memory store is used for this run; the settings are left as they are"));
}

void WindowSettings::configure()
{
    LineConfigDialog dialog(m_dialogParent);
    if (m_images)
        PictureIndex::showAll(&dialog, m_images->buttonPictures);
    dialog.fill(SerialLineOptions::from(Terminator, m_port.settings()));
    dialog.wakeButton->setEnabled(m_port.canSetLineSpeed());
    // With the dialog as context the connection ends with it. Errors are shown here because an
    // exception must not travel through Qt's signal delivery.
    QObject::connect(&dialog, &LineConfigDialog::wakeAsked, &dialog, [this] {
        try {
            m_session.wakeUp().start();
        } catch (const AppError& error) {
            m_dialogs.message(QStringLiteral("QVLVavAvurir"), error.text(), UserDialogs::Icon::Error);
        }
    });
    // Cancel drops the edited values, but a wake-up already started is not taken back.
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    // The end characters go through setTerminator(), so the session learns them as well as the
    // next save.
    dialog.options().applyTo(m_port, [this](const QString& chars) { setTerminator(chars); });
}
