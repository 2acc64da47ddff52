// For bench_start: the yardstick, an empty main window with a label, shown
// maximised as the viewer is.
#include "StartProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("QVL Battery-Viewer")));
    StartProbe probe(window);
    window.showMaximized();
    return QApplication::exec();
}
