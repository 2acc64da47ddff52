/*
 * Strips prompts and blank lines from console text. The other functions build on promptEnd:
 * withoutPrompt cuts with it until no prompt is left, cleanedLine decides whether anything
 * remains, and removeEmptyLines applies that to a whole reply.
 */
#include "ConsoleText.h"

namespace {
const QLatin1String Prompts[] = {QLatin1String("pylon>"), QLatin1String("pylon_debug>")};

// Index just past a prompt that starts the line after leading blanks, or -1 for none.
qsizetype promptEnd(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && line[at].unicode() <= 0x20)
        ++at;
    for (const QLatin1String& prompt : Prompts) {
        if (QStringView(line).mid(at).startsWith(prompt))
            return at + prompt.size();
    }
    return -1;
}
} // namespace

QString trimLow(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString withoutPrompt(const QString& line)
{
    // Each round cuts at least one prompt, so the loop ends: "pylon>pylon> stat" becomes " stat",
    // with its blank kept.
    QString rest = line;
    // The prompt may repeat when Enter was pressed on an empty line.
    for (qsizetype end = promptEnd(rest); end >= 0; end = promptEnd(rest))
        rest = rest.mid(end);
    return rest;
}

bool isEmptyOrPromptLine(const QString& line)
{
    return trimLow(withoutPrompt(line)).isEmpty();
}

std::optional<QString> cleanedLine(const QString& line)
{
    QString rest = withoutPrompt(line);
    if (trimLow(rest).isEmpty())
        return std::nullopt;
    // Only the emptiness test trims; the kept text retains its indentation and trailing blanks.
    return rest;
}

QStringList removeEmptyLines(const QStringList& lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString& line : lines) {
        if (std::optional<QString> rest = cleanedLine(line))
            kept.append(*rest);
    }
    return kept;
}
