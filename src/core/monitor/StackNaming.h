#pragma once

#include <QString>
#include <QStringList>

// The stack id the viewer stores its readings under, without asking the
// console anything the first poll does not: the one the settings name; else
// the barcode (or serial number) the last "info" reply of the run named on
// this port; else one made of the port's name, as the logger makes it when
// "info" names none.
class StackNaming
{
public:
    void setConfigured(const QString& name) { m_configured = name; }
    // Another port is another stack: what "info" named on the last one goes.
    void setPort(const QString& port);
    void infoRead(const QStringList& lines);
    QString id() const;

    static QString fromPort(const QString& port);

private:
    QString m_configured;
    QString m_port;
    QString m_fromInfo;
};
