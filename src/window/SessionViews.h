#pragma once

#include <QObject>

class BatteryGrid;
class ComPort;
class ConsoleSession;
class ConsoleView;
class QLabel;
class QTabWidget;
class QWidget;
class StackMonitor;
class SignalLamp;

// The views that follow the console session and what it hands on: both
// consoles, the line lamps, the info page, the counters and the page shown.
class SessionViews : public QObject
{
    Q_OBJECT
public:
    // Enough for hours of console dialogue; older lines go so an endless
    // stream cannot eat the memory.
    static constexpr int ConsoleLines = 20000;
    static constexpr qsizetype ConsoleChars = qsizetype(4) * 1024 * 1024;

    struct Widgets
    {
        ConsoleView* replyConsole = nullptr;   // "Konsole 1"
        ConsoleView* sessionConsole = nullptr; // "Konsole 2"
        QTabWidget* readingPages = nullptr;
        QWidget* unitsPage = nullptr;
        QWidget* infoPage = nullptr;
        ConsoleView* infoView = nullptr;
        BatteryGrid* batteryGrid = nullptr;
        QLabel* cycleCountLabel = nullptr;
        QLabel* resetCountLabel = nullptr;
        SignalLamp* ctsLamp = nullptr;
        SignalLamp* ringLamp = nullptr;
        SignalLamp* dsrLamp = nullptr;
        SignalLamp* carrierLamp = nullptr;
        SignalLamp* txLamp = nullptr;
        SignalLamp* rxLamp = nullptr;
    };

    SessionViews(const Widgets& ui, ComPort& port, ConsoleSession& session, const StackMonitor& monitor,
                 QObject* parent = nullptr);
};
