#pragma once

#include "MonitorSettings.h"
#include "SettingsFile.h"

class ComPort;

// The settings file in the program's folder: the serial line's section and
// the program's own, each read and written as the buttons ask.
class SettingsStorage
{
public:
    explicit SettingsStorage(const QString& programDir);

    const QString& path() const { return m_path; }
    // Reads the line's settings and applies them to the port (which may
    // reopen it); throws "Failed to load settings".
    void loadPort(ComPort& port) const;
    ProgramOptions loadProgram() const;
    MonitorOptions loadMonitor() const;
    // Throws "Failed to store settings: " and the reason.
    void savePort(const ComPortSettings& settings) const;
    void saveProgram(const ProgramOptions& options, const MonitorOptions& monitor) const;

private:
    QString m_path;
};
