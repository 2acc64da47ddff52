#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A stack's id as the stores and the broker know it: ASCII letters and
// digits, '_' and '-', at most as long as the STACK columns are wide.
class StackName
{
public:
    static constexpr int MaxLength = 41;

    static bool isValid(const QString& name);
    // `raw` with every other character made '_', cut to MaxLength; "stack" for nothing.
    static QString clean(const QString& raw);
    // The "Key: value" lines of an "info" reply, keys in lower case.
    static QList<QPair<QString, QString>> infoValues(const QStringList& lines);
    // The barcode or serial number an "info" reply names; empty when none.
    static QString fromInfo(const QStringList& lines);
};
