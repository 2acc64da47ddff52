/*
 * Moves settings between the INI file and the port or the option structs. Each call builds its own
 * IniFile on the stored path, so no file contents are kept between calls, and changes reach the
 * disk only through save().
 */
#include "SettingsStorage.h"

#include "ground/AppError.h"
#include "core/console/ComPort.h"
#include "IniFile.h"

SettingsStorage::SettingsStorage(const QString& programDir)
    : m_path(programDir + QLatin1Char('/') + SettingsFile::FileName)
{
}

void SettingsStorage::loadPort(ComPort& port) const
{
    const IniFile ini(m_path);
    try {
        // The port's present settings serve as defaults, and an exception from applying the new
        // ones is reported as a failed load too.
        port.setSettings(SettingsFile::readPort(ini, port.settings()));
    } catch (const std::exception&) {
        throw AppError(QStringLiteral("Failed to load settings"));
    }
}

ProgramOptions SettingsStorage::loadProgram() const
{
    return SettingsFile::readProgram(IniFile(m_path));
}

MonitorOptions SettingsStorage::loadMonitor() const
{
    return MonitorSettings::read(IniFile(m_path));
}

void SettingsStorage::savePort(const ComPortSettings& settings) const
{
    IniFile ini(m_path);
    try {
        SettingsFile::writePort(ini, settings);
        ini.save();
    } catch (const std::exception& error) {
        throw AppError(
            QStringLiteral("Failed to store settings: %1").arg(QString::fromStdString(error.what())));
    }
}

void SettingsStorage::saveProgram(const ProgramOptions& options, const MonitorOptions& monitor) const
{
    IniFile ini(m_path);
    // Both groups go into one IniFile before the single save; exceptions pass on unchanged, unlike
    // in savePort.
    SettingsFile::writeProgram(ini, options);
    MonitorSettings::write(ini, monitor);
    ini.save();
}
