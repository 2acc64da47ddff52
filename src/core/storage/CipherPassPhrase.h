#pragma once

#include "OwnerOnlyFile.h"

#include <QString>

class Environment;

// The credential cipher's pass phrase is a setting of the installation, never
// built in: QVL_CIPHER_PASSPHRASE when set, else the file "cipher.key" in the
// program folder, made on first need with 28 random printable characters and
// readable by its owner only (one found open to others is made private, and
// `notice` is told). The file's first line is the phrase, in the file's own
// encoding (UTF-8 with or without mark, Latin-1, UTF-16).
class CipherPassPhrase
{
public:
    static inline const QString FileName = QStringLiteral("cipher.key");
    static constexpr int GeneratedLength = 28;

    static QString load(const Environment& environment, const OwnerOnlyFile::Notice& notice = {});
};
