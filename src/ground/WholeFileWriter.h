#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Replaces the whole content of a file, or leaves the file as it was.
//
// QSaveFile alone is not enough: it buffers small writes, and its commit()
// renames the new file into place even when the buffered write failed for
// lack of space, so an old file could be replaced by an empty or cut one.
// Here every write is checked, the data is flushed and synced to the disk and
// checked again, and only then is the new file put in place.
class WholeFileWriter
{
public:
    // `permissions`, when given, are the new file's (a secret readable by its owner only).
    explicit WholeFileWriter(const QString& path, QFileDevice::Permissions permissions = {});

    // Throws AppError naming the file and the system's reason.
    void write(const QByteArray& content) const;

    // Writes all of `content` at the device's position, flushes it and syncs
    // it to the disk; returns the system's reason on failure, else nothing.
    // Open `file` unbuffered: a buffered one hides the reason of a short write.
    static std::optional<QString> writeThrough(QFileDevice& file, const QByteArray& content);

private:
    QString m_path;
    QFileDevice::Permissions m_permissions;
};
