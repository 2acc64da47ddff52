// For bench_start: the viewer started as main() starts it, in an empty
// program folder (no settings, no database logon).
#include "BenchWindow.h"
#include "StartProbe.h"
#include "core/program/CommandLine.h"
#include "core/storage/DatabaseModule.h"
#include "ground/LocalTimeZone.h"
#include "ui/pictures/ImageModule.h"
#include "ui/widgets/ViewerStyle.h"
#include "window/FillThreads.h"
#include "window/MainWindow.h"
#include "window/ViewerIdentity.h"

#include <QApplication>
#include <QStyleFactory>

// Builds the real main window on a bench environment, with silent dialogs and a database module on
// that environment's program folder, and shows it under a StartProbe.
int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    QApplication app(argc, argv);
    identifyViewer();
    limitFillThreads();
    // The style in use is created afresh by name, because setStyle() takes over the new style and
    // lets go of the old one.
    QApplication::setStyle(new ViewerStyle(QStyleFactory::create(QApplication::style()->name())));
    const CommandLine commandLine(QApplication::arguments());
    BenchEnvironment environment;
    SilentDialogs dialogs;
    DatabaseModule database(environment.programDir());
    MainWindow window(environment, dialogs, database);
    const ImageModule images;
    window.setImageModule(&images);
    StartProbe probe(window);
    window.showMaximized();
    return QApplication::exec();
}
