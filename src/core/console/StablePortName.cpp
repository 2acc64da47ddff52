/*
 * Finds the stable link for a port by comparing the real paths that the port and the folder's
 * links resolve to.
 */
#include "StablePortName.h"

#include <QDir>
#include <QFileInfo>

QString StablePortName::of(const QString& port, const QString& folder)
{
    const QFileInfo info(port);
    const QString device = info.canonicalFilePath();
    if (device.isEmpty())
        return QString();
    // Comparing resolved folders also accepts a port path that reaches the folder another way.
    if (info.isSymLink() &&
        QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(folder).canonicalFilePath())
        return port;
    const QDir links(folder);
    for (const QFileInfo& link : links.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return link.absoluteFilePath();
    }
    return QString();
}
