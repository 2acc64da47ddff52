/*
 * Lays out one poll as text in fixed columns: a heading, the titles, a line per module and the
 * stack's counters. render() sends each figure through figure(), which puts "-" for a missing one,
 * and then through column(), which pads it, so gaps in the data do not shift the columns.
 */
#include "PollText.h"

#include "core/mqtt/StateMessages.h"

namespace {
// Pads but never cuts: "Base" at width 8 gets four spaces, while a text longer than the width is
// kept whole and pushes the rest of its line to the right.
QString column(const QString& text, int width)
{
    return text.leftJustified(width);
}

// `format` is called only with a value that is there, so the lambdas below need no test of their
// own.
template <typename T, typename F>
QString figure(const std::optional<T>& value, F format)
{
    return value ? format(*value) : QStringLiteral("-");
}
} // namespace

QString PollText::render(const QString& port, const QList<ModuleState>& modules, const StackFigures& stack)
{
    // Without a valid reading time the heading shows the present moment.
    QString text = QStringLiteral("Battery stack on %1, read %2\n")
                       .arg(port, (stack.time.isValid() ? stack.time : QDateTime::currentDateTime())
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // These widths (8, 11, 11, 9, 8) must match those of the module lines below; the states come
    // last and need no padding.
    text += column(QStringLiteral("Module"), 8) + column(QStringLiteral("Voltage"), 11) +
            column(QStringLiteral("Current"), 11) + column(QStringLiteral("Temp."), 9) +
            column(QStringLiteral("Charge"), 8) + QStringLiteral("States\n");
    for (const ModuleState& m : modules) {
        QStringList states;
        // Each state prints as its key and text, such as "voltage Normal", and they are joined
        // with commas.
        for (auto it = m.states.cbegin(); it != m.states.cend(); ++it)
            states << it.key() + QLatin1Char(' ') + it.value();
        text += column(m.name, 8) +
                column(figure(m.voltageMillivolts,
                              [](qint64 v) { return QString::number(StateMessages::volts(v), 'f', 3) + " V"; }),
                       11) +
                column(figure(m.currentMilliamperes,
                              [](qint64 v) { return QString::number(StateMessages::amperes(v), 'f', 3) + " A"; }),
                       11) +
                column(figure(m.temperatureMillidegrees,
                              [](qint64 v) {
                                  // One decimal is enough for a temperature, while volts and
                                  // amperes get three to show single millivolts and milliamperes.
                                  return QString::number(StateMessages::degrees(v), 'f', 1) +
                                         QString::fromUtf8(" °C");
                              }),
                       9) +
                column(figure(m.chargePercent, [](double v) { return QString::number(v) + " %"; }), 8) +
                states.join(QStringLiteral(", ")) + QLatin1Char('\n');
    }
    text += QStringLiteral("Modules: %1   Cycles: %2   Resets: %3\n")
                .arg(stack.moduleCount)
                .arg(figure(stack.cycles, [](int v) { return QString::number(v); }),
                     figure(stack.resets, [](int v) { return QString::number(v); }));
    return text;
}
