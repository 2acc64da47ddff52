#pragma once

#include "CellSweepPlan.h"
#include "HealthSweepPlan.h"
#include "ConsoleCommands.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class ConsoleSession;
struct ConsoleReply;

// The one place that asks the console by itself:
// - the first poll: a second after Connect, and a second after each reply,
//   the first command not yet answered: the module table, then "stat"; the
//   command line shows each. Once both are answered it asks nothing more.
// - polling every N seconds (off by default): from Connect, whether the first
//   poll is answered or not, the module table and "stat" one after the other,
//   never over a reply still awaited or an operator's command. A first poll
//   that is answered counts as a poll: the next follows one interval after it.
// - the choice of module table: "unit", or "pwr" on a console that does not
//   know "unit".
// - a cell sweep every N minutes (off by default), riding on the polls: after
//   the module table, "bat", or on "pwr" consoles "bat M" for one module a
//   poll (CellSweepPlan). A console that does not know it is not asked again.
// - a health round every N minutes (off by default), riding on the polls
//   the same way: "pwrsys", "stat M", "soh M", one a poll (HealthSweepPlan).
// A console that stays silent is asked again: by the next poll when polling
// is on, else by the first poll once more after the session's silence notice.
// One that has sent nothing at all since the port opened is first woken
// (ConsoleWakeUp), once an opening; after any wake-up it is asked again.
// It uses the session; the session does not know it. What a reply answered
// comes from whoever interprets the replies (markAnswered, markUnknown).
class Poller : public QObject
{
    Q_OBJECT
public:
    static constexpr int FirstPollDelayMs = 1000;
    static constexpr int MaxIntervalS = 3600;

    explicit Poller(ConsoleSession& session, QObject* parent = nullptr);

    // The module table this console knows: "unit" until it calls it unknown.
    const QString& moduleTable() const { return m_moduleTable; }
    // A reply to `command` has been interpreted in this run.
    bool answered(const QString& command) const { return m_answered.contains(command); }

    // The first poll goes on a second from now (unless that second already runs).
    void startFirstPoll();
    // Sends the first command the first poll still lacks, opening the port if
    // it is closed; throws what opening or sending throws.
    void continueFirstPoll();
    // The second between a reply (or Connect) and the first poll's next command.
    QTimer& firstPollDelay() { return m_firstPollDelay; }
    // The first poll's commands not yet answered, in the order it asks them.
    QStringList firstPollPending() const;

    // Seconds between the starts of two polls; 0 switches polling off.
    void setInterval(int seconds);
    int interval() const { return m_intervalS; }
    // Minutes between cell sweeps; 0 switches the sweep off.
    void setCellInterval(int minutes) { m_cellSweep.setInterval(minutes); }
    int cellInterval() const { return m_cellSweep.interval(); }
    // Minutes between health rounds; 0 switches them off.
    void setHealthInterval(int minutes) { m_healthSweep.setInterval(minutes); }
    int healthInterval() const { return m_healthSweep.interval(); }
    // The modules the last module table listed, for "bat M", "stat M" and "soh M".
    void setCellModules(const QList<int>& modules)
    {
        m_cellSweep.setModules(modules);
        m_healthSweep.setModules(modules);
    }
    const CellSweepPlan& cellSweep() const { return m_cellSweep; }
    // The commands of the next poll, in order: the module table, at most one
    // cell listing, at most one health listing, "stat".
    QStringList pollCommands() const;

    // What the interpreter learned from a reply.
    void markAnswered(const QString& command);
    void markUnknown(const QString& command);

signals:
    // A poll starts now.
    void pollStarted();
    // The first poll puts a command into the command line.
    void commandLineSet(const QString& text);
    // The first poll could not open the port or send.
    void failed(const QString& text);
    // Something the operator should know, shown without blocking.
    void notice(const QString& text);

private:
    enum class Phase { Idle, Waiting, Due, Asking };

    void onFirstPollDone();
    void onReply(const ConsoleReply& reply);
    void onNoReply();
    void onOpened();
    void onClosed();
    bool wakeUpNeeded() const;
    void askAfterWakeUp();
    bool lineBusy() const;
    void stop();
    void arm(qint64 delayMs);
    void advance();

    ConsoleSession& m_session;
    QString m_moduleTable = ConsoleCommands::Unit;
    QSet<QString> m_answered;
    // The console knows neither table: the first poll goes on without one.
    bool m_tableGivenUp = false;
    QTimer m_firstPollDelay;
    bool m_firstPollRepeated = false;

    int m_intervalS = 0;
    Phase m_phase = Phase::Idle;
    QTimer m_nextPoll;
    // Looks again at a poll that found the line busy; runs only then.
    QTimer m_busyRecheck;
    QElapsedTimer m_sincePollStart;
    CellSweepPlan m_cellSweep;
    HealthSweepPlan m_healthSweep;
    QElapsedTimer m_clock; // the sweep's times
    QStringList m_steps;
    int m_step = 0;
    bool m_stepAnswered = false;
    bool m_replyOverdue = false;
    // Whether the console has sent anything since the port opened, and
    // whether it has been woken since.
    bool m_heard = false;
    bool m_wakeUpTried = false;
    // A silent console behind a raw bridge, which cannot be woken, is said once a run.
    bool m_unwakeableSaid = false;
};
