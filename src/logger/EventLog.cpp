#include "EventLog.h"

#include <cstdio>

void EventLog::line(const QString& text) const
{
    // A multi-line text (a driver's message) stays one journal entry.
    QString flat = text.simplified();
    if (flat.size() > MaxLineLength)
        flat = flat.left(MaxLineLength) + QStringLiteral("...");
    const QByteArray bytes = flat.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void EventLog::fatal(const QString& text) const
{
    line(QStringLiteral("qvl-battery-logger: ") + text);
}
