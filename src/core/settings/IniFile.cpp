/*
 * Holds a settings file in memory as a list of lines, each with its decoded text, its original
 * bytes and its own line end. The constructor detects the encoding and parse() cuts the bytes into
 * lines; read() and write() both find their place through locate(). A written line loses its
 * original bytes, which tells save() to encode it from its text, while untouched lines go back
 * byte for byte. Nothing reaches the disk before save().
 */
#include "IniFile.h"

#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QFile>

IniFile::IniFile(const QString& path) : m_path(path)
{
#ifdef Q_OS_WIN
    m_lineEnd = QStringLiteral("\r\n");
#else
    m_lineEnd = QStringLiteral("\n");
#endif
    QFile file(path);
    if (!file.exists())
        return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // An unreadable file must not pass for an empty one: a save would replace it.
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    m_format = TextFileFormat::detect(bytes);
    // A file that cannot be read for sure is not guessed at: a save would add
    // sections in another encoding behind what it could not read.
    if (!m_format.doubt.isEmpty())
        throw AppError(QStringLiteral("Cannot read \"%1\": %2").arg(path, m_format.doubt));
    // The body goes in without its byte-order mark, which save() puts back in front.
    parse(bytes.mid(m_format.bomSize()), m_format.cutEnd(bytes.right(4), bytes.size()));
}

// Looks for line ends in whole code units, not bytes. In little-endian UTF-16 the character U+010A
// is stored as 0A 01, and a bytewise search would split the line there.
void IniFile::parse(const QByteArray& body, int cutEnd)
{
    const int unit = m_format.unitSize();
    const bool bigEndian = m_format.encoding == TextFileFormat::Encoding::Utf16BE;
    const auto codeAt = [&](qsizetype i) -> char16_t {
        if (unit == 1)
            return uchar(body[i]);
        const auto first = uchar(body[i]);
        const auto second = uchar(body[i + 1]);
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    // CR LF, LF and a lone CR each end a line.
    qsizetype start = 0;
    for (qsizetype i = 0; i + unit <= body.size(); i += unit) {
        const char16_t code = codeAt(i);
        if (code != u'\n' && code != u'\r')
            continue;
        qsizetype end = i + unit;
        if (code == u'\r' && end + unit <= body.size() && codeAt(end) == u'\n')
            end += unit;
        const QByteArray content = body.mid(start, i - start);
        m_lines.append({m_format.decode(content), content, body.mid(i, end - i)});
        start = end;
        // The loop adds one unit itself. For "A\r\nB" in single bytes the CR is at 1, end becomes
        // 3 and i is set to 2, so the scan goes on at B.
        i = end - unit;
    }
    // Text after the last line end is a line without one; the flag cleared below stops save() from
    // adding an end the file did not have.
    if (start < body.size()) {
        // The cut character at the end reads as nothing; its bytes stay.
        const QByteArray content = body.mid(start);
        m_lines.append({m_format.decode(content.chopped(std::min<qsizetype>(cutEnd, content.size()))),
                        content, QByteArray(), cutEnd});
        m_endsWithLineEnd = false;
    }
    // New lines take the first line's end; the platform's own stays in use when the file is empty
    // or has a single line without an end.
    if (!m_lines.isEmpty() && !m_lines.first().end.isEmpty())
        m_lineEnd = m_format.decode(m_lines.first().end);
}

// Text behind the bracket is ignored and blanks inside are dropped: "[ Alarms ] x" names "Alarms".
std::optional<QString> IniFile::sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> IniFile::keyName(const QString& line)
{
    // The test below covers both a line without "=" (-1) and one that starts with it (0), which
    // has no key.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(QLatin1Char(';')))
        return std::nullopt;
    return key;
}

// The first matching key wins, but the scan goes on to the section's end because write() also
// needs the last non-blank line. Blank lines do not move lastEntryLine, so a new key lands before
// the gap that separates two sections.
IniFile::Location IniFile::locate(const QString& section, const QString& key) const
{
    Location where;
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString& line = m_lines[i].text;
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
        if (!line.trimmed().isEmpty())
            where.lastEntryLine = i;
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
    // Cut at the first "=", so a value may hold more of them: "a=b=c" reads as "b=c". Blanks are
    // dropped before the length limit is applied.
    const QString& line = m_lines[where.keyLine].text;
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().left(MaxValueLength);
}

// The fallback stands in for a missing key; a key with nothing behind "=" gives empty text.
QString IniFile::read(const QString& section, const QString& key, const QString& fallback) const
{
    return read(section, key).value_or(fallback);
}

void IniFile::checkWritable(const QString& section, const QString& key, const QString& line) const
{
    const QString where = QStringLiteral("Cannot write %1 in [%2] of \"%3\"").arg(key, section, m_path);
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        throw AppError(where + QStringLiteral(": the value holds a line break, which would split it"));
    if (!m_format.canEncode(line))
        throw AppError(where +
                       QStringLiteral(": the file is written in %1, which lacks characters of the value")
                           .arg(m_format.name()));
}

void IniFile::write(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + QLatin1Char('=') + value;
    // Checked before any line is touched, so a refused value leaves the lines and m_changed as
    // they were.
    checkWritable(section, key, line);
    const Location where = locate(section, key);
    if (where.keyLine >= 0) {
        Line& existing = m_lines[where.keyLine];
        const QString current = existing.text.mid(existing.text.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (current != value) { // a line that keeps its value keeps its bytes
            existing.text = line;
            // Without this, save() would write the old bytes and lose the new text. The line keeps
            // its own line end.
            existing.bytes.reset();
            m_changed = true;
        }
        return;
    }
    if (where.sectionLine >= 0) {
        // lastEntryLine is at least the section line, so a key for an empty section goes right
        // below its heading.
        m_lines.insert(where.lastEntryLine + 1, {line, std::nullopt, QByteArray()});
    } else {
        m_lines.append({QLatin1Char('[') + section + QLatin1Char(']'), std::nullopt, QByteArray()});
        m_lines.append({line, std::nullopt, QByteArray()});
    }
    m_changed = true;
}

void IniFile::save(QFileDevice::Permissions permissions)
{
    const QByteArray newLineEnd = m_format.encode(m_lineEnd);
    QByteArray content = m_format.bom();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        const bool followed = i + 1 < m_lines.size() || m_endsWithLineEnd;
        // Whatever came behind a cut character would be one byte off or unreadable.
        if (line.bytes && line.cutEnd > 0 && followed)
            throw AppError(
                QStringLiteral("Cannot write \"%1\": %2").arg(m_path, m_format.cutEndReason(line.cutEnd)));
        content += line.bytes ? *line.bytes : m_format.encode(line.text);
        // A former last line without an end gets one here once a new line follows it; otherwise
        // the two would run together.
        if (followed)
            content += line.end.isEmpty() ? newLineEnd : line.end;
    }
    // The finished bytes are tested before the file is replaced, so a failure here leaves the file
    // on disk alone.
    if (!m_format.keepsReading(content))
        throw AppError(
            QStringLiteral("Cannot write \"%1\": with the new values it would no longer read as %2 "
                           "for sure")
                .arg(m_path, m_format.name()));
    WholeFileWriter(m_path, permissions).write(content);
    // Reached only when the write did not throw; after a failure the changes still count as
    // unsaved.
    m_changed = false;
}

QStringList IniFile::lines() const
{
    QStringList texts;
    for (const Line& line : m_lines)
        texts << line.text;
    return texts;
}
