/*
 * Supplies the pass phrase from the environment, else from the first line of the key file, else by
 * generating one and saving it. A key file that exists but cannot be read, decoded or used raises
 * AppError and is not replaced: a new phrase would give another key, and passwords enciphered with
 * the old one would no longer decipher.
 */
#include "CipherPassPhrase.h"

#include "ground/AppError.h"
#include "ground/Environment.h"
#include "ground/TextFileFormat.h"
#include "ground/WholeFileWriter.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

QString CipherPassPhrase::load(const Environment& environment, const OwnerOnlyFile::Notice& notice)
{
    QString fromEnvironment = qEnvironmentVariable("QVL_CIPHER_PASSPHRASE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString path = environment.programDir() + QLatin1Char('/') + FileName;
    QFile existing(path);
    if (existing.exists()) {
        if (const auto text = OwnerOnlyFile::restrict(path); text && notice)
            notice(*text);
        if (!existing.open(QIODevice::ReadOnly))
            throw AppError(
                QStringLiteral("Cannot read the pass phrase file %1: %2").arg(path, existing.errorString()));
        // Kept by hand in any editor: its mark and encoding are not part of the phrase.
        const QByteArray bytes = existing.readAll();
        const TextFileFormat format = TextFileFormat::detect(bytes);
        if (!format.doubt.isEmpty())
            throw AppError(QStringLiteral("Cannot read the pass phrase file %1: %2").arg(path, format.doubt));
        const QString text = format.decode(bytes.mid(format.bomSize()));
        // Without a line break indexOf() gives -1, and left(-1) returns the whole text, so a
        // missing final newline does no harm.
        const QString phrase = text.left(text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))));
        if (phrase.isEmpty())
            throw AppError(QStringLiteral("The pass phrase file %1 is empty").arg(path));
        return phrase;
    }
    QString phrase;
    QRandomGenerator* random = QRandomGenerator::system();
    // bounded(94) gives 0 to 93, hence codes 33 to 126. No space or line break can occur, so
    // reading the first line back yields the same phrase.
    for (int i = 0; i < GeneratedLength; ++i)
        phrase.append(QChar(char16_t(33 + random->bounded(94)))); // '!' to '~'
    // Saved before it is returned, so no password is enciphered with a phrase that failed to reach
    // the file.
    WholeFileWriter(path, QFile::ReadOwner | QFile::WriteOwner).write(phrase.toUtf8() + '\n');
    return phrase;
}
