#pragma once

#include "ground/TextFileFormat.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// An INI file with the behaviour of the classic profile-string functions:
// section and key names compared without regard to case, blanks around
// values dropped, a written key replaced in place or appended to the end of
// its section, a new section appended to the file, and every other line kept
// as it was. The file keeps its encoding (UTF-8 with or without mark, Latin-1,
// UTF-16 with or without mark): lines not written to stay byte for byte, new
// values are written in that encoding. CR LF, LF and a lone CR end a line.
// Changes are kept in memory until save(), which replaces the whole file or
// leaves it as it was.
class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    // Reads the file if it exists; a missing file reads as empty (and is
    // written as UTF-8). Throws AppError when an existing file cannot be read,
    // or not for sure (a broken byte-order mark, zero bytes that are no UTF-16).
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    std::optional<QString> read(const QString& section, const QString& key) const;
    QString read(const QString& section, const QString& key, const QString& fallback) const;
    // Throws AppError, changing nothing, for a value that would not read back
    // the same: one with a line break, or with characters the file's encoding lacks.
    void write(const QString& section, const QString& key, const QString& value);
    bool hasChanges() const { return m_changed; }
    // Writes the file (creating it; its folder must exist). Throws on failure,
    // and rather than put text behind a character cut short at the file's end.
    // `permissions`, when given, are the new file's (a secret readable by its owner only).
    void save(QFileDevice::Permissions permissions = {});
    QStringList lines() const;

private:
    struct Line
    {
        QString text;
        std::optional<QByteArray> bytes; // as read, until the line is written to
        QByteArray end;                  // its line end as read; empty for a new line
        int cutEnd = 0;                  // bytes of a character cut short at the file's end
    };
    struct Location
    {
        int sectionLine = -1; // line of "[section]", -1 when absent
        int keyLine = -1;
        int lastEntryLine = -1; // last non-blank line of the section
    };
    void parse(const QByteArray& body, int cutEnd);
    void checkWritable(const QString& section, const QString& key, const QString& line) const;
    Location locate(const QString& section, const QString& key) const;
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<QString> keyName(const QString& line);

    QString m_path;
    TextFileFormat m_format;
    QList<Line> m_lines;
    QString m_lineEnd;
    bool m_endsWithLineEnd = true;
    bool m_changed = false;
};
