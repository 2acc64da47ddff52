/*
 * Sets Qt's application-wide identity through static setters, so windows without an icon of their
 * own show the one given here.
 */
#include "ViewerIdentity.h"

#include "core/program/CommandLine.h"

#include <QApplication>
#include <QIcon>

void identifyViewer()
{
    QApplication::setApplicationName(QStringLiteral("QVLVavAvurir"));
    QApplication::setApplicationVersion(CommandLine::version());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qvl.BatteryViewer"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/014-battery.svg")));
}
