#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

// An INI file with the behaviour of the classic profile-string functions:
// section and key names compared without regard to case, blanks around
// values dropped, a written key replaced in place or appended to the end of
// its section, a new section appended to the file, and every other line kept
// as it was. Changes are kept in memory until save(), which replaces the file
// through a temporary file so a failed write never leaves half a file.
class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    // Reads the file if it exists; a missing file reads as empty.
    explicit IniFile(const QString& path);

    const QString& path() const { return m_path; }
    std::optional<QString> read(const QString& section, const QString& key) const;
    QString read(const QString& section, const QString& key, const QString& fallback) const;
    void write(const QString& section, const QString& key, const QString& value);
    bool hasChanges() const { return m_changed; }
    // Writes the file (creating it; its folder must exist). Throws on failure.
    // `permissions`, when given, are the new file's (a secret readable by its owner only).
    void save(QFileDevice::Permissions permissions = {});
    QStringList lines() const { return m_lines; }

private:
    struct Location
    {
        int sectionLine = -1; // line of "[section]", -1 when absent
        int keyLine = -1;
        int lastEntryLine = -1; // last non-blank line of the section
    };
    Location locate(const QString& section, const QString& key) const;
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<QString> keyName(const QString& line);

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd;
    bool m_endsWithLineEnd = true;
    bool m_changed = false;
};
