/*
 * Carries settings between the stored file, the main window's controls, the serial port and the
 * console session. Loading and saving each handle the port first and then the program's options,
 * and the second half can also run alone. The command end characters live here and in the session,
 * and are changed through one setter. The dialog changes the running settings; writing them to the
 * file is left to save().
 */
#include "WindowSettings.h"

#include "../app/Environment.h"
#include "../app/MainWindowUi.h"
#include "../app/SplitterPosition.h"
#include "../app/UserDialogs.h"
#include "../app/WindowPictures.h"
#include "../console/ComPort.h"
#include "../console/ConsoleSession.h"
#include "../resources/ImageModule.h"
#include "SettingsStorage.h"
#include "VavAvurirConfigDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

WindowSettings::WindowSettings(const MainWindowUi& ui, const Environment& environment, UserDialogs& dialogs,
                               ComPort& port, ConsoleSession& session, QWidget* dialogParent)
    : m_ui(ui), m_environment(environment), m_dialogs(dialogs), m_port(port), m_session(session),
      m_dialogParent(dialogParent), m_topVert(new SplitterPosition(ui.TopVertSplitter)),
      m_bottom(new SplitterPosition(ui.BottomSplitter))
{
}

QString WindowSettings::path() const
{
    return SettingsStorage(m_environment.programDir()).path();
}

// The field is what gets saved and the session's terminator is what is in use; setting both here
// keeps them the same.
void WindowSettings::setCommandEndChars(const QString& chars)
{
    CommandEndChars = chars;
    m_session.setTerminator(chars);
}

void WindowSettings::load()
{
    SettingsStorage(m_environment.programDir()).loadPort(m_port);
    readProgram();
}

void WindowSettings::readProgram()
{
    const SettingsStorage storage(m_environment.programDir());
    const ProgramOptions options = storage.loadProgram();
    // A change of state runs the store switch right here, as a click would.
    m_ui.UseOracleCheck->setChecked(options.useOracleDatabase);
    m_ui.AutoExpCheck->setChecked(options.autoExport);
    m_topVert->setPosition(options.topVertSplitter);
    m_bottom->setPosition(options.bottomSplitter);
    setCommandEndChars(options.cmdEndChar);
    const MonitorOptions monitor = storage.loadMonitor();
    // A spin box limits the value to its own range, so a stored number outside it is replaced by
    // the nearest limit, and that is what the next save writes.
    m_ui.PollIntervalSpin->setValue(monitor.pollInterval);
    m_ui.ReconnectCheck->setChecked(monitor.reconnect);
}

void WindowSettings::save()
{
    SettingsStorage(m_environment.programDir()).savePort(m_port.settings());
    writeProgram();
    m_ui.StatusMessage->setText(QStringLiteral("Settings saved to %1").arg(path()));
}

// Takes the values from the controls themselves, so changes the user made since loading are
// included.
void WindowSettings::writeProgram()
{
    ProgramOptions options;
    options.useOracleDatabase = m_ui.UseOracleCheck->isChecked();
    options.autoExport = m_ui.AutoExpCheck->isChecked();
    options.topVertSplitter = m_topVert->position();
    options.bottomSplitter = m_bottom->position();
    options.cmdEndChar = CommandEndChars;
    SettingsStorage(m_environment.programDir())
        .saveProgram(options, {m_ui.PollIntervalSpin->value(), m_ui.ReconnectCheck->isChecked()});
}

void WindowSettings::configure()
{
    VavAvurirConfigDlgForm dialog(m_dialogParent);
    // The pictures are optional: without an image module the dialog opens without them.
    if (m_images)
        WindowPictures::apply(dialog, m_images->ImageList_24);
    dialog.fill(SerialLineOptions::from(CommandEndChars, m_port.settings()));
    // The dialog works on copies of the options, so cancelling leaves port and session as they
    // were.
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return;
    // The end characters go through the setter by way of this callback, so the session learns of
    // them at once.
    dialog.options().applyTo(m_port, [this](const QString& chars) { setCommandEndChars(chars); });
}
