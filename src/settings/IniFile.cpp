/*
 * Keeps an INI file as a list of lines and edits only the lines that a write touches. Reading and
 * writing both find their place through one search, so they agree on which section and key count.
 * The line end found on loading is remembered and put back on saving.
 */
#include "IniFile.h"

#include "../app/AppError.h"

#include <QFile>
#include <QSaveFile>

IniFile::IniFile(const QString& path) : m_path(path)
{
#ifdef Q_OS_WIN
    m_lineEnd = QStringLiteral("\r\n");
#else
    m_lineEnd = QStringLiteral("\n");
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A single CRLF anywhere makes the whole file CRLF on saving; a file without line breaks keeps
    // the platform's line end set above.
    if (text.contains(QLatin1String("\r\n")))
        m_lineEnd = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        m_lineEnd = QStringLiteral("\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // An empty or missing file counts as ending with a line end, so a newly made one gets it. The
    // last one is cut off before splitting: "a=1\nb=2\n" gives two lines, not a third empty one.
    m_endsWithLineEnd = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line, where no lines are wanted.
    if (!text.isEmpty() || !m_endsWithLineEnd)
        m_lines = text.split(QLatin1Char('\n'));
}

std::optional<QString> IniFile::sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    // Text after the bracket is ignored: "[ Port ] x" gives "Port".
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> IniFile::keyName(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(QLatin1Char(';')))
        return std::nullopt;
    return key;
}

IniFile::Location IniFile::locate(const QString& section, const QString& key) const
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i];
        if (const auto name = sectionName(line)) {
            if (inSection)
                break; // the first section of that name counts
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                where.sectionLine = i;
                where.lastEntryLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not count, so a new key lands before the gap that separates sections.
        // With "[A]", "x=1", "", "[B]" this ends at 1 and write() inserts at 2.
        if (!line.trimmed().isEmpty())
            where.lastEntryLine = i;
        // Of duplicate keys the first one counts, for reading and writing alike.
        if (where.keyLine < 0) {
            const auto name = keyName(line);
            if (name && name->compare(key, Qt::CaseInsensitive) == 0)
                where.keyLine = i;
        }
    }
    return where;
}

std::optional<QString> IniFile::read(const QString& section, const QString& key) const
{
    const Location where = locate(section, key);
    if (where.keyLine < 0)
        return std::nullopt;
    const QString& line = m_lines[where.keyLine];
    // Only the first "=" separates: "k=a=b" reads as "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().left(MaxValueLength);
}

QString IniFile::read(const QString& section, const QString& key, const QString& fallback) const
{
    return read(section, key).value_or(fallback);
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + value;
    const Location where = locate(section, key);
    if (where.keyLine >= 0) {
        // Writing the same line again leaves the file unchanged, so hasChanges() stays false.
        if (m_lines[where.keyLine] != line) {
            m_lines[where.keyLine] = line;
            m_changed = true;
        }
        return;
    }
    if (where.sectionLine >= 0) {
        m_lines.insert(where.lastEntryLine + 1, line);
    } else {
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
    }
    m_changed = true;
}

void IniFile::save(QFileDevice::Permissions permissions)
{
    QSaveFile file(m_path);
    const QString text =
        m_lines.join(m_lineEnd) + (m_endsWithLineEnd && !m_lines.isEmpty() ? m_lineEnd : QString());
    // The permissions are set before the text is written, so a secret never lies in the file under
    // wider ones. If any step fails, the old file stays and the changes still count as unsaved.
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(permissions)) ||
        file.write(text.toUtf8()) < 0 || !file.commit())
        throw AppError(QStringLiteral("Unable to write to %1").arg(m_path));
    m_changed = false;
}
