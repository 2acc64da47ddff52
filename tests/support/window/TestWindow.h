#pragma once

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/storage/DatabaseModule.h"
#include "ui/widgets/ValueLabel.h"
#include "window/MainWindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PtyPair;

// The viewer's window as the program makes it, over folders, a clock and
// dialogs the test controls.
class TestWindow
{
public:
    // `settings`: the settings file's bytes, written before the window reads
    // them; null: there is no settings file.
    explicit TestWindow(const QByteArray& settings = QByteArray());

    TestEnvironment environment;
    ScriptedDialogs dialogs;
    const bool settingsWritten; // before the window is made, which reads them
    DatabaseModule session{environment.programDir()};
    MainWindow window{environment, dialogs, session};

    const MainWindowUi& ui() const { return window.ui(); }
    // The settings file in the program folder the window uses now.
    QString settingsPath() const;
    // The port the next Connect opens.
    void usePort(const QString& path);
    // Shows the window; false when it never reached the screen.
    bool showOnScreen();
    // The captions of the enabled buttons, in order of the alphabet.
    QStringList enabledButtons() const;
};

// Sends `command` from the window's command line and answers it from
// `device` as a console does, `body` between echo and terminator. Returns once
// the reply has been interpreted, with the poll timer stopped so that its tick
// sends nothing of its own in the middle of a test.
void answerCommand(MainWindow& window, PtyPair& device, const QString& command, const QByteArray& body);
