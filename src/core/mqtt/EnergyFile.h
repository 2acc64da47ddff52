#pragma once

#include "EnergyMeter.h"

#include <QString>

#include <optional>

// The energy totals kept in the state folder, so that they go on from where
// they were after a restart. Written whole or not at all; whoever publishes
// them publishes only what this file holds, so a kill or a full disk never
// makes them go back.
class EnergyFile
{
public:
    static inline const QString FileName = QStringLiteral("energy.json");

    explicit EnergyFile(const QString& stateDir);

    const QString& path() const { return m_path; }
    // Nothing when there is no file yet. Throws AppError for a file that
    // cannot be read or holds no totals.
    std::optional<EnergyMeter::Totals> read() const;
    // Throws AppError naming the file and the reason.
    void write(const EnergyMeter::Totals& totals) const;

private:
    QString m_path;
};
