/*
 * Sets up the main window over a settings file written beforehand, and drives it: picks its port,
 * shows it, lists its enabled buttons and plays a device's reply to a command.
 */
#include "TestWindow.h"

#include "PtyPair.h"
#include "core/console/ComPort.h"
#include "core/settings/SettingsFile.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
bool writeSettings(const QString& path, const QByteArray& settings)
{
    QFile file(path);
    // Null bytes leave the path untouched and give false; empty but non-null bytes make an empty
    // file and give true.
    return !settings.isNull() && file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size();
}
} // namespace

// Members are made in the order of declaration: settingsPath() needs `environment` made before
// this, and `window` comes after.
TestWindow::TestWindow(const QByteArray& settings) : settingsWritten(writeSettings(settingsPath(), settings))
{
}

QString TestWindow::settingsPath() const
{
    return environment.programDir() + QLatin1Char('/') + SettingsFile::FileName;
}

void TestWindow::usePort(const QString& path)
{
    ComPortSettings s = window.comPort().settings();
    s.port = path;
    window.comPort().setSettings(s);
}

bool TestWindow::showOnScreen()
{
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

QStringList TestWindow::enabledButtons() const
{
    QStringList names;
    for (QToolButton* b : window.findChildren<QToolButton*>()) {
        if (b->isEnabled() && !b->text().isEmpty())
            names << b->text();
    }
    names.sort();
    return names;
}

void answerCommand(MainWindow& window, PtyPair& device, const QString& command, const QByteArray& body)
{
    window.ui().commandEdit->setText(command);
    window.ui().sendButton->click();
    device.read(200);
    // `body` must end with its own line break, or "$$" lands on its last line.
    device.write(command.toLatin1() + "\r\n@\r\n" + body + "$$\r\n\r\npylon>");
    // Interpreted once the poll timer is armed again.
    QTRY_VERIFY(window.firstPollDelay().isActive());
    window.firstPollDelay().stop();
}
