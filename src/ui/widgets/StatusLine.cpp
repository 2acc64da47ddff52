/*
 * Keeps the last text of each source and, after each new one, picks the one to show by kind first
 * and by age second.
 */
#include "StatusLine.h"

#include "ValueLabel.h"

StatusLine::StatusLine(ValueLabel* label) : QObject(label), m_label(label) {}

void StatusLine::say(Source source, const QString& text, Kind kind)
{
    Said& said = m_said[std::size_t(source)];
    said.text = text;
    said.kind = kind;
    said.order = ++m_order;
    show();
}

QString StatusLine::text() const
{
    const Said* shown = nullptr;
    for (const Said& said : m_said) {
        if (said.text.isEmpty())
            continue;
        // News said fifth does not replace a problem said third; between two of the same kind the
        // higher order wins.
        const bool outranks = !shown || (said.kind == Kind::Problem && shown->kind == Kind::News) ||
                              (said.kind == shown->kind && said.order > shown->order);
        if (outranks)
            shown = &said;
    }
    return shown ? shown->text : QString();
}

void StatusLine::show()
{
    const QString now = text();
    if (now != m_label->text())
        m_label->setTextWithToolTip(now);
}
