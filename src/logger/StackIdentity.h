#pragma once

#include <QString>
#include <QStringList>

// The stack's id, which Home Assistant keys its device and entities on, so it
// must not change between runs: the console's barcode (or serial number) from
// "info", kept in the state folder for runs where "info" gives none; without
// either, one made from the port's name.
class StackIdentity
{
public:
    static inline const QString FileName = QStringLiteral("stack-id");

    explicit StackIdentity(const QString& stateDir) : m_stateDir(stateDir) {}

    // The barcode or serial number an "info" reply names; empty when none.
    static QString fromInfo(const QStringList& lines);

    // The id for this run: `fromInfo` when it holds one (then kept), else the
    // one kept, else one made from `port`. Never throws; `problem` tells why
    // the id could not be kept.
    QString choose(const QString& fromInfo, const QString& port, QString* problem = nullptr) const;

    QString path() const;

private:
    QString m_stateDir;
};
