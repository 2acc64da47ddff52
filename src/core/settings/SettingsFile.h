#pragma once

#include "core/console/ComPortSettings.h"

#include <QString>

class IniFile;

// The program's own options kept beside the port settings.
struct ProgramOptions
{
    bool useOracleDatabase = false;
    bool autoExport = false;
    int topVertSplitter = 745;
    int bottomSplitter = 528;
    QString cmdEndChar = QStringLiteral("$$");
};

// The sections of "QVLVAVAvurir.INI": [ComPort] for the serial line, then
// [ORACLE], [UI_Details] and [Config] for the program.
class SettingsFile
{
public:
    static inline const QString FileName = QStringLiteral("QVLVAVAvurir.INI");
    static inline const QString PortSection = QStringLiteral("ComPort");

    // Every key missing from the file keeps the value in `current`
    // (CustomBaudRate excepted: a missing one reads as 9600).
    static ComPortSettings readPort(const IniFile& ini, const ComPortSettings& current);
    static void writePort(IniFile& ini, const ComPortSettings& settings);

    static ProgramOptions readProgram(const IniFile& ini);
    static void writeProgram(IniFile& ini, const ProgramOptions& options);
};
