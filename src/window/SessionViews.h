#pragma once

#include <QObject>

class ComPort;
class ConsoleSession;
class ReplyInterpreter;
struct MainWindowUi;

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

    SessionViews(const MainWindowUi& ui, ComPort& port, ConsoleSession& session,
                 ReplyInterpreter& interpreter, QObject* parent = nullptr);
};
