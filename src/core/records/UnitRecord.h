#pragma once

#include <QDateTime>
#include <QString>

// One reading of one battery unit as it goes into a reading store.
struct UnitRecord
{
    QString unit;
    QString volt;
    QString voltState;
    QString tempState;
    QString coulomb;
    QString coulombWh;
    QDateTime created;
};
