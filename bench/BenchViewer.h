#pragma once

#include "BenchWindow.h"
#include "core/console/ComPort.h"
#include "core/storage/DatabaseModule.h"
#include "window/FillThreads.h"
#include "window/MainWindow.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

// Starts the device simulator built beside the benchmarks; the pseudo terminal
// it plays on, or an empty text when it did not start.
inline QString startSimulator(QProcess& simulator, const QStringList& arguments)
{
    simulator.start(QCoreApplication::applicationDirPath() + "/../tools/bms-simulator/bms-simulator",
                    arguments);
    if (!simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "simulator did not start\n");
        return {};
    }
    return QString::fromLocal8Bit(simulator.readLine()).trimmed();
}

// The real window with folders of its own, at a desktop's size, its port set.
struct BenchViewer
{
    BenchEnvironment environment;
    SilentDialogs dialogs;
    DatabaseModule database{environment.programDir()};
    MainWindow window{environment, dialogs, database};

    explicit BenchViewer(const QString& port)
    {
        limitFillThreads();
        window.resize(1400, 900);
        window.show();
        ComPortSettings settings = window.comPort().settings();
        settings.port = port;
        window.comPort().setSettings(settings);
    }
};
