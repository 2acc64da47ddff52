/*
 * Trims and filters console lines before they are parsed; the line filter judges a trimmed copy,
 * so indented prompts are dropped too.
 */
#include "ConsoleText.h"

QString trimLow(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    // The test against `begin` stops an all-blank text here, which then gives an empty string.
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool isEmptyOrPromptLine(const QString& line)
{
    const QString trimmed = trimLow(line);
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1String("pylon>"));
}

QStringList removeEmptyLines(const QStringList& lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (!isEmptyOrPromptLine(line))
            kept.append(line);
    }
    return kept;
}
