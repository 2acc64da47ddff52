#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Lines of the waiting file that could not be written there when the
// program ended (a full disk, or the archive's thread left behind): kept
// beside the waiting file, else in the system's temporary folder, and put
// back behind the waiting file's lines at the next start.
class LeftoverFile
{
public:
    static inline const QString Suffix = QStringLiteral(".left");

    explicit LeftoverFile(const QString& waitingPath);

    // Where leftovers are kept, in the order they are tried and put back.
    const QStringList& places() const { return m_places; }

    // Appends `lines` (each ending in a line feed) to the first place that
    // takes them whole; the reason each place gave when none does.
    std::optional<QString> save(const QByteArray& lines) const;
    // The leftovers of earlier runs, in order; empty when there are none.
    // The reason when one exists and cannot be read.
    QByteArray read(QString* problem) const;
    // Removes what read() returned, once it is in the waiting file.
    void remove() const;

private:
    // A place in the shared temporary folder is used only if it is ours.
    static bool trusted(const QString& path);

    QStringList m_places;
};
