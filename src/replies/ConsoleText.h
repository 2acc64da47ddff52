#pragma once

#include <QString>
#include <QStringList>

// Removes leading and trailing characters up to U+0020 (blank, tab, controls).
// Unlike QString::trimmed it leaves non-ASCII spaces alone.
QString trimLow(const QString& text);

// A blank line or a prompt line: what the consoles drop before a reply is read.
bool isEmptyOrPromptLine(const QString& line);

// Drops blank lines and prompt lines; the kept lines stay as they were, in order.
QStringList removeEmptyLines(const QStringList& lines);
