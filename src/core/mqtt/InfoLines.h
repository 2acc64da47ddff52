#pragma once

#include "StackDevice.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The "Key : value" lines of an "info" reply.
class InfoLines
{
public:
    // Keys simplified and in lower case, values without blanks around them.
    static QList<QPair<QString, QString>> keyValues(const QStringList& lines);
    // Maker, model, firmware, board, barcode and address, as far as given.
    static StackDevice device(const QStringList& lines);
};
