#pragma once

#include <QString>

// Texts the device sent, made fit for a message: JSON takes any text, but a
// control character or half of a surrogate pair is no state anyone can read.
namespace DeviceText {
// Control characters left out, broken surrogates replaced, blanks around cut,
// at most `maxLength` characters.
QString plain(const QString& text, int maxLength = 200);
} // namespace DeviceText
