/*
 * Tests and removes the rights of group and others on a file, leaving the owner's as they are.
 */
#include "OwnerOnlyFile.h"

#include <QFile>

namespace {
// Any one of these bits is enough to count a file as open.
const QFileDevice::Permissions Others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
} // namespace

bool OwnerOnlyFile::isPrivate(const QString& path)
{
    QFile file(path);
    return !file.exists() || !(file.permissions() & Others);
}

std::optional<QString> OwnerOnlyFile::restrict(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    const QFileDevice::Permissions now = file.permissions();
    if (!(now & Others))
        return std::nullopt;
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Masking only takes rights away: 0640 becomes 0600 and 0755 becomes 0700, while a right the
    // owner lacked is not added.
    if (!file.setPermissions(now & owner))
        return QStringLiteral("%1 is open to other users and could not be made private: %2")
            .arg(path, file.errorString());
    return QStringLiteral("%1 was open to other users; it is now readable by its owner only").arg(path);
}
