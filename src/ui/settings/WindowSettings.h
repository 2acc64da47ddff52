#pragma once

#include "core/settings/AlarmSettings.h"
#include "core/settings/NotifySettings.h"

#include <QString>

#include <functional>
#include <optional>

class ComPort;
class ConsoleSession;
class Environment;
class ImageModule;
class QCheckBox;
class QLabel;
class StatusLine;
class QSpinBox;
class QSplitter;
class QWidget;
class SplitterPosition;
class UserDialogs;

// The settings file as the window's buttons read and write it: the serial
// line's section, the program's options on the window's controls, and the
// command end characters, which the session completes replies by.
class WindowSettings
{
public:
    // The controls that show the program's options, and where a save is said.
    struct Widgets
    {
        QCheckBox* useDatabaseBox = nullptr;
        QCheckBox* autoExportBox = nullptr;
        QSpinBox* pollIntervalBox = nullptr;
        QSpinBox* cellIntervalBox = nullptr;
        QCheckBox* reconnectBox = nullptr;
        QSplitter* readingSplitter = nullptr; // kept as "TopVertSplitter"
        QSplitter* consoleSplitter = nullptr; // kept as "BottomSplitter"
        StatusLine* statusLine = nullptr;
    };

    WindowSettings(const Widgets& ui, const Environment& environment, UserDialogs& dialogs, ComPort& port,
                   ConsoleSession& session, QWidget* dialogParent);

    QString path() const;
    const QString& terminator() const { return Terminator; }
    void setTerminator(const QString& chars);
    // The settings dialog takes its pictures from here once they exist.
    void setImageModule(const ImageModule* images) { m_images = images; }
    SplitterPosition& topVertSplitter() { return *m_topVert; }
    SplitterPosition& bottomSplitter() { return *m_bottom; }

    // The line's settings, then the program's; throws when the file cannot be read.
    void load();
    void readProgram();
    void save();
    void writeProgram();
    // Kept by Save with the program's options; the alarm page changes them.
    const AlarmOptions& alarmOptions() const { return m_alarms; }
    // The stack id the settings name; empty when they name none.
    const QString& stack() const { return m_stack; }
    void setAlarmOptions(const AlarmOptions& options);
    // Kept by Save; the owner sets them in the dialog of messages to the owner.
    const NotifySetup& notifySetup() const { return m_notify; }
    void setNotifySetup(const NotifySetup& setup) { m_notify = setup; }
    // Told of the notifications Load reads.
    void onNotifySetupRead(std::function<void(const NotifySetup&)> handler) { m_onNotifyRead = std::move(handler); }
    // Told of every change of the alarm options, those read by Load too.
    void onAlarmOptions(std::function<void(const AlarmOptions&)> handler) { m_onAlarmOptions = std::move(handler); }

    // The "QVLVavAvurir Settings" dialog; applied when the operator accepts it.
    // Its wake button wakes the console at once, the dialog staying open.
    void configure();

    // The memory store for this run: "Use ORACLE DB" goes off and cannot be
    // ticked; Save and Load keep the choice the settings file holds.
    void holdMemoryStore();
    bool memoryStoreHeld() const { return m_heldDatabaseChoice.has_value(); }

private:
    Widgets m_ui;
    const Environment& m_environment;
    UserDialogs& m_dialogs;
    ComPort& m_port;
    ConsoleSession& m_session;
    QWidget* m_dialogParent;
    const ImageModule* m_images = nullptr;
    SplitterPosition* m_topVert;
    SplitterPosition* m_bottom;
    QString Terminator;
    AlarmOptions m_alarms;
    NotifySetup m_notify;
    std::function<void(const NotifySetup&)> m_onNotifyRead;
    QString m_stack;
    std::function<void(const AlarmOptions&)> m_onAlarmOptions;
    // The settings file's "Use ORACLE DB" while the memory store is held.
    std::optional<bool> m_heldDatabaseChoice;
};
