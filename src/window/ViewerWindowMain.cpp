#include "FillThreads.h"
#include "MainWindow.h"
#include "ViewerIdentity.h"
#include "core/console/ComPort.h"
#include "core/program/CommandLine.h"
#include "core/storage/DatabaseModule.h"
#include "ground/Environment.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/pictures/ImageModule.h"
#include "ui/widgets/ViewerStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

// The viewer with its window, loaded by the program only when a window is
// wanted, so that --help and --version load no GUI library.
extern "C" __attribute__((visibility("default"))) int qvlRunViewer(int argc, char* argv[])
{
    QApplication app(argc, argv);
    identifyViewer();
    // Parsed after the application object has taken its own options (-platform, -style).
    const CommandLine commandLine(QApplication::arguments());
    if (commandLine.outcome() != CommandLine::Outcome::Run)
        return commandLine.print();
    limitFillThreads();
    QApplication::setStyle(new ViewerStyle(QStyleFactory::create(QApplication::style()->name())));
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
    if (commandLine.memoryStore())
        window.useMemoryStoreForThisRun();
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
    const int code = QApplication::exec();
    // Closed: within a few seconds whatever the database does, with what waits kept.
    const ExitAccount account = window.stopArchive();
    if (!account.text().isEmpty())
        std::fprintf(stderr, "qvl-battery-viewer: %s\n", account.text().toLocal8Bit().constData());
    if (const QString notices = window.keepWaitingNotices(); !notices.isEmpty())
        std::fprintf(stderr, "qvl-battery-viewer: %s\n", notices.toLocal8Bit().constData());
    if (account.abandoned) {
        // The archive's thread hangs in a database call: it must not see the program torn down.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
