#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A current profile of known steps, as the simulator plays it
// (--current-profile "AMPERES:SECONDS,..."): every module carries the step's
// current at the simulator's fixed profile voltage, from the first module
// table asked, and no current after the last step. Its exact energy is
// known, to hold the logger's integration against.
struct CurrentProfile
{
    // The module voltage the simulator holds while it plays a profile.
    static constexpr double ModuleVolts = 51.2;

    struct Step
    {
        double amperes;
        double seconds;
    };
    QList<Step> steps;

    static CurrentProfile parse(const QString& text)
    {
        CurrentProfile profile;
        for (const QString& step : text.split(',', Qt::SkipEmptyParts))
            profile.steps.append({step.section(':', 0, 0).toDouble(), step.section(':', 1, 1).toDouble()});
        return profile;
    }

    double seconds() const
    {
        double total = 0;
        for (const Step& step : steps)
            total += step.seconds;
        return total;
    }
    // Per module, at `second` of the profile.
    double amperesAt(double second) const
    {
        double start = 0;
        for (const Step& step : steps) {
            if (second < start + step.seconds)
                return step.amperes;
            start += step.seconds;
        }
        return 0;
    }
    // The exact energy of `modules` modules in Wh, into the battery (charged)
    // or out of it.
    double exactWh(int modules, bool charged) const
    {
        double wattSeconds = 0;
        for (const Step& step : steps) {
            if ((step.amperes > 0) == charged && step.amperes != 0)
                wattSeconds += std::abs(step.amperes) * ModuleVolts * modules * step.seconds;
        }
        return wattSeconds / 3600.0;
    }
};
