#include "SecretFile.h"

#include "AppError.h"

#include <QFile>

QByteArray SecretFile::read(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read %1 %2: %3").arg(what, path, file.errorString()));
    // A secret file holds one line; a second line would be a mistake, not part of it.
    QByteArray secret = file.readLine(4096);
    while (secret.endsWith('\n') || secret.endsWith('\r'))
        secret.chop(1);
    if (secret.isEmpty()) {
        QString text = QStringLiteral("%1 %2 is empty").arg(what, path);
        text[0] = text[0].toUpper();
        throw AppError(text);
    }
    return secret;
}
