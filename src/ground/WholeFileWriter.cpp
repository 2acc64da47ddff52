/*
 * write() fills QSaveFile's temporary file and has writeThrough() bring it to the disk before
 * commit() renames it over the target. A failure on the way throws, and the old content stays.
 */
#include "WholeFileWriter.h"

#include "AppError.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
AppError cannotWrite(const QString& path, const QString& reason)
{
    return AppError(QStringLiteral("Cannot write \"%1\": %2").arg(path, reason));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

WholeFileWriter::WholeFileWriter(const QString& path, QFileDevice::Permissions permissions)
    : m_path(path), m_permissions(permissions)
{
}

void WholeFileWriter::write(const QByteArray& content) const
{
    QSaveFile file(m_path);
    // Unbuffered, so that a write that fails reports the system's reason at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotWrite(m_path, file.errorString());
    // The reason is read before this runs, since cancelWriting() puts an error text of its own in
    // the file.
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        return cannotWrite(m_path, reason);
    };
    // Set before the content goes in, so that a secret does not lie there under wider rights
    // meanwhile.
    if (m_permissions && !file.setPermissions(m_permissions))
        throw fail(file.errorString());
    if (const auto reason = writeThrough(file, content))
        throw fail(*reason);
    if (!file.commit())
        throw cannotWrite(m_path, file.errorString());
}

std::optional<QString> WholeFileWriter::writeThrough(QFileDevice& file, const QByteArray& content)
{
    // A short write carries no error; writing the rest again brings out the system's reason.
    for (qint64 done = 0; done < content.size();) {
        const qint64 written = file.write(content.constData() + done, content.size() - done);
        // Zero counts as a failure too, or the loop would not end.
        if (written <= 0)
            return file.errorString();
        done += written;
    }
    if (!file.flush())
        return file.errorString();
    // EINVAL and EROFS say that such a file cannot be synced at all, so they do not fail the
    // write.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return systemReason(errno);
    return std::nullopt;
}
