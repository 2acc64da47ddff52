/*
 * Words a list of notices for people. title() sums them up in one line and names the stack when
 * they share one; body() joins what line() makes of each notice, in list order. An empty list
 * gives empty texts.
 */
#include "NoticeText.h"

#include <QSet>
#include <QStringList>

namespace {

// The stack all notices share, or an empty text when they differ or none is known.
QString commonStack(const QList<AlarmNotice>& notices)
{
    // A notice without a stack adds an empty entry, so "S" together with an unknown stack makes
    // two entries and no stack is named.
    QSet<QString> stacks;
    for (const AlarmNotice& notice : notices)
        stacks.insert(notice.stack);
    return stacks.size() == 1 ? *stacks.cbegin() : QString();
}

QString onStack(const QString& stack)
{
    return stack.isEmpty() ? QString() : QStringLiteral(" on stack ") + stack;
}

} // namespace

QString NoticeText::title(const QList<AlarmNotice>& notices)
{
    const QString stack = onStack(commonStack(notices));
    if (notices.size() == 1) {
        const AlarmNotice& notice = notices.first();
        // All three texts go into one arg() call, so a "%1" inside an alarm's text is not taken
        // for a place to fill.
        return QStringLiteral("Alarm %1%2: %3").arg(notice.eventName(), stack, notice.alarm.what);
    }
    qsizetype raised = 0;
    for (const AlarmNotice& notice : notices)
        raised += notice.raised ? 1 : 0;
    QStringList parts;
    if (raised > 0)
        parts << QStringLiteral("%1 %2 raised").arg(raised).arg(raised == 1 ? "alarm" : "alarms");
    // The noun is said once: 3 raised and 1 cleared give "3 alarms raised, 1 cleared", while 2
    // cleared alone give "2 alarms cleared".
    if (raised < notices.size()) {
        const qsizetype cleared = notices.size() - raised;
        parts << (raised > 0
                      ? QStringLiteral("%1 cleared").arg(cleared)
                      : QStringLiteral("%1 %2 cleared").arg(cleared).arg(cleared == 1 ? "alarm" : "alarms"));
    }
    return parts.join(QStringLiteral(", ")) + stack;
}

QString NoticeText::line(const AlarmNotice& notice)
{
    // Module and cell are each left out when empty; with neither, the colon goes too and the
    // alarm's text follows the time directly.
    QStringList place;
    if (!notice.alarm.module.isEmpty())
        place << QStringLiteral("module ") + notice.alarm.module;
    if (!notice.alarm.cell.isEmpty())
        place << QStringLiteral("cell ") + notice.alarm.cell;
    QString text = QStringLiteral("%1 %2  ").arg(
        notice.eventName(), notice.time().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!place.isEmpty())
        text += place.join(QLatin1Char(' ')) + QStringLiteral(": ");
    text += notice.alarm.what;
    if (!notice.alarm.value.isEmpty())
        text += QStringLiteral(" (%1)").arg(notice.alarm.value);
    return text;
}

QString NoticeText::body(const QList<AlarmNotice>& notices)
{
    QStringList lines;
    for (const AlarmNotice& notice : notices)
        lines << line(notice);
    return lines.join(QLatin1Char('\n'));
}

bool NoticeText::anyRaised(const QList<AlarmNotice>& notices)
{
    for (const AlarmNotice& notice : notices) {
        if (notice.raised)
            return true;
    }
    return false;
}
