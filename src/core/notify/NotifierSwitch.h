#pragma once

#include "Notifier.h"
#include "core/settings/NotifySettings.h"
#include "core/updates/MonitorOutput.h"

#include <QObject>

#include <memory>

class Environment;

// The viewer's notifier as its settings ask for it: none while off, made
// anew when they change. What waits goes from the old notifier to the new one
// through the file of waiting notices, which also keeps it for the next start.
class NotifierSwitch : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    NotifierSwitch(const Environment& environment, const QString& waitingFile,
                   const Notifier::Settings& base = Notifier::Settings(), QObject* parent = nullptr);
    ~NotifierSwitch() override;

    // Throws AppError when the setup cannot work (what is wrong with its
    // options, a secret file that cannot be read); notifications are off then.
    void apply(const NotifySetup& setup);
    bool on() const { return bool(m_notifier); }
    // Null while off.
    const Notifier* notifier() const { return m_notifier.get(); }
    const QString& waitingFile() const { return m_waitingFile; }

    void take(const StackUpdate& update) override;

    // The end: what waits is kept for the next start. Says how many and
    // where; empty when none wait.
    QString keepWaiting();

signals:
    // What the notifier says (sent, failed, dropped); `problem` as it says it.
    void event(const QString& line, bool problem);

private:
    void make(const NotifySetup& setup);

    const Environment& m_environment;
    const QString m_waitingFile;
    const Notifier::Settings m_base;
    std::unique_ptr<Notifier> m_notifier;
};
