#include "ground/LocalTimeZone.h"
#include "core/console/ComPort.h"
#include "ui/pictures/ImageModule.h"
#include "core/storage/DatabaseModule.h"
#include "core/program/CommandLine.h"
#include "ground/Environment.h"
#include "ui/dialogs/ErrorReport.h"
#include "MainWindow.h"
#include "ui/dialogs/UserDialogs.h"

#include <QCheckBox>

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {
int answer(const CommandLine& commandLine)
{
    const bool error = commandLine.outcome() == CommandLine::Outcome::Error;
    std::fputs(commandLine.text().toLocal8Bit().constData(), error ? stderr : stdout);
    return error ? 1 : 0;
}
} // namespace

int main(int argc, char* argv[])
{
    readLocalTimeZoneOnce();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::asksForTextOnly(rawArguments)) {
        // No window, so no display is needed.
        const QCoreApplication textOnly(argc, argv);
        return answer(CommandLine(QCoreApplication::arguments()));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVLVavAvurir"));
    QApplication::setApplicationVersion(CommandLine::version());
    // The desktop entry and its icon, so the window is matched to the menu item.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qvl.BatteryViewer"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/014-battery.svg")));
    // Parsed after the application object has taken its own options (-platform, -style).
    const CommandLine commandLine(QApplication::arguments());
    if (commandLine.outcome() != CommandLine::Outcome::Run)
        return answer(commandLine);
    SystemEnvironment environment;
    QtUserDialogs dialogs;
    // Made before the window, whose database store refers to its session; it
    // stays disconnected until the logon.
    DatabaseModule database(environment.programDir());
    MainWindow window(environment, dialogs, database);
    dialogs.setParent(&window);
    if (!commandLine.port().isEmpty()) {
        ComPortSettings settings = window.comPort().settings();
        settings.port = commandLine.port();
        window.comPort().setSettings(settings);
    }
    const ImageModule images;
    window.setImageModule(&images);
    if (window.ui().useDatabaseBox->isChecked()) {
        // Without the database the program does not start; errors here end it too.
        try {
            if (!window.startupLogon())
                return 1;
        } catch (const std::exception& error) {
            ErrorReport(dialogs).report(error);
            return 1;
        }
    }
    window.showMaximized();
    return QApplication::exec();
}
