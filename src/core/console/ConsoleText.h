#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Removes leading and trailing characters up to U+0020 (blank, tab, controls).
// Unlike QString::trimmed it leaves non-ASCII spaces alone.
QString trimLow(const QString& text);

// The line without a prompt ("pylon>", "pylon_debug>") at its start, after
// leading blanks; a line without one is returned as it is.
QString withoutPrompt(const QString& line);

// A blank line or a prompt line: what the consoles drop before a reply is read.
bool isEmptyOrPromptLine(const QString& line);

// A line as the consoles keep it: none for a blank or prompt line, else the
// line without a prompt glued to its start.
std::optional<QString> cleanedLine(const QString& line);

// Drops blank lines and prompt lines; text glued to a prompt stays without the
// prompt. The other lines stay as they were, in order.
QStringList removeEmptyLines(const QStringList& lines);
