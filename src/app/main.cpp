#include "Environment.h"
#include "ErrorReport.h"
#include "MainWindow.h"
#include "UserDialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVLVavAvurir"));
    SystemEnvironment environment;
    QtUserDialogs dialogs;
    MainWindow window(environment, dialogs);
    dialogs.setParent(&window);
    window.showMaximized();
    return QApplication::exec();
}
