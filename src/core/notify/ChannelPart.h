#pragma once

#include "AlarmNotice.h"

#include <QList>
#include <QString>
#include <functional>

// A channel as the notification module hands it to the viewer: a plain
// interface and a callback, so that no Qt signal and no exception crosses
// the module's edge.
class ChannelPart
{
public:
    using Done = std::function<void(bool ok, const QString& reason)>;

    virtual ~ChannelPart() = default;
    virtual QString name() const = 0;
    virtual QString kind() const = 0;
    // `done` follows once for each message, as the channel finished it.
    virtual void send(const QList<AlarmNotice>& notices, Done done) = 0;
};
