#include "../resources/ImageModule.h"
#include "../storage/DatabaseModule.h"
#include "Environment.h"
#include "ErrorReport.h"
#include "MainWindow.h"
#include "UserDialogs.h"

#include <QCheckBox>

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVLVavAvurir"));
    SystemEnvironment environment;
    QtUserDialogs dialogs;
    // Made before the window, whose database store refers to its session; it
    // stays disconnected until the logon.
    DM_GlobalSession database(environment.programDir());
    MainWindow window(environment, dialogs, database);
    dialogs.setParent(&window);
    const QN5_STD_CMP_DMF images;
    window.setImageModule(&images);
    if (window.ui().UseOracleCheck->isChecked()) {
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
