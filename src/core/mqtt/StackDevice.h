#pragma once

#include <QString>

// The stack as Home Assistant shows it: one device holding every module's sensors.
// Empty texts are left out.
struct StackDevice
{
    QString name;         // empty: "Battery stack <stack id>"
    QString manufacturer; // as "info" names it, where it does
    QString model;
    QString firmware;
};
