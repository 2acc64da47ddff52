#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How values are written to and read from the settings file.
namespace SettingsFormats {

// Decimal with an optional sign, or hexadecimal after "$", "x" or "0x";
// nothing for an unreadable text or one outside 32 bits. Leading blanks are
// skipped.
std::optional<int> readInteger(const QString& text);

QString writeOwnFlag(bool on);
std::optional<bool> readOwnFlag(const QString& text);

QString writePortFlag(bool on);
bool readPortFlag(const QString& text);

// Codes 33 to 127 as themselves, all others as "#" and the decimal code.
QString writeCharacter(quint8 code);
quint8 readCharacter(const QString& text);

// Index in `choices` (case ignored), or `fallback`.
int readChoice(const QString& text, const QStringList& choices, int fallback);

} // namespace SettingsFormats
