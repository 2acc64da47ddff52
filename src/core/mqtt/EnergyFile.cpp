/*
 * Stores the two totals as one JSON object and reads them back strictly, so that a damaged file
 * ends in an error and not in totals that start again at zero.
 */
#include "EnergyFile.h"

#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
const QString Charged = QStringLiteral("charged_wh");
const QString Discharged = QStringLiteral("discharged_wh");
} // namespace

EnergyFile::EnergyFile(const QString& stateDir) : m_path(QDir(stateDir).filePath(FileName)) {}

std::optional<EnergyMeter::Totals> EnergyFile::read() const
{
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString()));
    // Text that is no JSON gives an empty object here and fails below on the missing keys.
    const QJsonObject json = QJsonDocument::fromJson(file.read(4096)).object();
    // The default of -1 makes a missing or non-numeric value fail the same check as a negative
    // one.
    const double charged = json.value(Charged).toDouble(-1);
    const double discharged = json.value(Discharged).toDouble(-1);
    if (!std::isfinite(charged) || !std::isfinite(discharged) || charged < 0 || discharged < 0)
        throw AppError(QStringLiteral("%1 holds no energy totals").arg(m_path));
    return EnergyMeter::Totals{charged, discharged};
}

void EnergyFile::write(const EnergyMeter::Totals& totals) const
{
    const QJsonObject json{{Charged, totals.chargedWh}, {Discharged, totals.dischargedWh}};
    WholeFileWriter(m_path).write(QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n');
}
