/*
 * Finds the pass phrase by a fixed order of preference: the environment variable, then the first
 * line of a file in the program directory, then a newly generated phrase. A generated phrase is
 * written to that same file, so that the next run reads it back.
 */
#include "CipherPassPhrase.h"

#include "../app/AppError.h"
#include "../app/Environment.h"
#include "../files/WholeFileWriter.h"

#include <QFile>
#include <QRandomGenerator>

QString CipherPassPhrase::load(const Environment& environment)
{
    QString fromEnvironment = qEnvironmentVariable("QVL_CIPHER_PASSPHRASE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString path = environment.programDir() + QLatin1Char('/') + FileName;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw AppError(
                QStringLiteral("Cannot read the pass phrase file %1: %2").arg(path, existing.errorString()));
        const QString phrase =
            QString::fromUtf8(existing.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        // An empty first line throws instead of falling through to generation, so an existing file
        // is not overwritten.
        if (phrase.isEmpty())
            throw AppError(QStringLiteral("The pass phrase file %1 is empty").arg(path));
        return phrase;
    }
    QString phrase;
    QRandomGenerator* random = QRandomGenerator::system();
    // bounded(94) gives 0 to 93, so the characters run from 33 to 126: no space and no line break,
    // which the line read above would cut or strip.
    for (int i = 0; i < GeneratedLength; ++i)
        phrase.append(QChar(char16_t(33 + random->bounded(94)))); // '!' to '~'
    WholeFileWriter(path, QFile::ReadOwner | QFile::WriteOwner).write(phrase.toUtf8() + '\n');
    return phrase;
}
