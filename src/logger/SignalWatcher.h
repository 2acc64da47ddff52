#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns SIGTERM, SIGINT and SIGUSR1 into Qt signals on the event loop: the
// handler only writes the signal's number to a socket pair, which the loop
// reads. One per program.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    // SIGTERM or SIGINT; `name` as the journal shows it.
    void stopAsked(const QString& name);
    // SIGUSR1: a line of counts, asked for by a watcher.
    void countsAsked();

private:
    static void onSignal(int number);
    void readSignals();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
