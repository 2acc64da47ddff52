#pragma once

#include "core/settings/OptionKey.h"

#include <QList>
#include <QMap>
#include <QString>

struct AlarmOptions;

// The logger's keys of the alarm limits: one a limit ("limit-cell-voltage-high
// = 3600,20"), the cell spread ("limit-cell-spread = 100,10") and the days of
// the full-charge reminder ("full-charge-days = 30").
class AlarmLimitOptions
{
public:
    static const QList<OptionKey>& keys();
    // An empty text when the keys of `values` make sense, else what is wrong.
    static QString read(const QMap<QString, QString>& values, AlarmOptions& options);
};
