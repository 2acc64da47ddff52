/*
 * Settles the stack's id from three sources in turn: the "info" text, the file in the state
 * folder, the port's name. Only an id from "info" is written to the file, so one made from the
 * port never takes the place of a barcode.
 */
#include "StackIdentity.h"

#include "core/records/StackName.h"
#include "core/mqtt/StackTopics.h"
#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>

QString StackIdentity::fromInfo(const QStringList& lines)
{
    return StackName::fromInfo(lines);
}

QString StackIdentity::path() const
{
    return QDir(m_stateDir).filePath(FileName);
}

QString StackIdentity::choose(const QString& fromInfo, const QString& port, QString* problem) const
{
    // cleanId makes "stack" of nothing: only what is there is cleaned.
    const QString found = fromInfo.trimmed().isEmpty() ? QString() : StackTopics::cleanId(fromInfo);
    QFile file(path());
    QString kept;
    if (file.open(QIODevice::ReadOnly)) {
        // Only the first line counts, up to the length given; an empty one is the same as no file.
        const QString line = QString::fromUtf8(file.readLine(256)).trimmed();
        if (!line.isEmpty())
            kept = StackTopics::cleanId(line);
    }
    if (!found.isEmpty()) {
        // The file is written only when the id differs. If that fails, the id still serves this
        // run and only `problem` tells of it.
        if (found != kept) {
            try {
                WholeFileWriter(path()).write(found.toUtf8() + '\n');
            } catch (const AppError& error) {
                if (problem)
                    *problem = error.text();
            }
        }
        return found;
    }
    if (!kept.isEmpty())
        return kept;
    // "/dev/ttyUSB0" is cut to "ttyUSB0" and passed on as "port-ttyUSB0"; a name without "/dev/"
    // is used whole.
    QString name = port;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    return StackTopics::cleanId(QStringLiteral("port-") + name);
}
