#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

struct StackUpdate;

// Whether the console answers: online at every complete reply, offline when
// the port is lost, after three silences in a row, or once three poll
// intervals pass without a complete reply, whichever comes first.
class StackAvailability : public QObject
{
    Q_OBJECT
public:
    static constexpr int SilentPolls = 3;

    explicit StackAvailability(int intervalS, QObject* parent = nullptr);

    void take(const StackUpdate& update);
    // Empty until the first reply, silence or loss.
    std::optional<bool> online() const { return m_online; }

signals:
    void changed(bool online);

private:
    void set(bool online);

    QTimer m_stale;
    int m_silences = 0;
    std::optional<bool> m_online;
};
