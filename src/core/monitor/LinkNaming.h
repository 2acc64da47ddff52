#pragma once

#include "StackNaming.h"
#include "core/updates/MonitorOutput.h"

#include <QObject>

class StackLink;

// Names the stack of the viewer's link by StackNaming's rule: again when the
// settings' name or the port change, and when an "info" reply names a
// barcode. Says each new name, so the views can follow the connected stack.
class LinkNaming : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    explicit LinkNaming(StackLink& link, QObject* parent = nullptr);

    // The name the settings give (empty: none) and the port the link opens.
    void setSettings(const QString& configured, const QString& port);
    void take(const StackUpdate& update) override;

signals:
    void named(const QString& stack);

private:
    void apply();

    StackLink& m_link;
    StackNaming m_naming;
};
