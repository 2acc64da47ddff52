/*
 * Turns the lines of a cell table reply into a CellTable in one pass. Each line loses its prompt
 * and pager text, is split into tokens and then taken as a header, a property above the table, a
 * closing line or a row. The latest header decides how the rows below it are cut, and readRow()
 * fills a CellReading from them by column kind. Rows that fail are counted on the way, and the
 * warnings are built from those counts only after the last line.
 */
#include "CellTableParser.h"

#include "CellTableHeader.h"
#include "CellTokens.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/ConsoleText.h"

#include <QVarLengthArray>

namespace {

using Column = CellTableHeader::Column;
using CellTokens::Tokens;

const QLatin1String PagerText("Press [Enter] to be continued");
const QLatin1String PagerEnd("other key to exit");
const QLatin1String UnknownCommand("Unknown command '");
// More tokens than any shape has: lines run together by a garbled capture.
constexpr qsizetype MaxRowTokens = 64;
// Cell numbers index an array of this size directly, so it must stay above the largest number
// CellTokens::cellIndex() can return.
constexpr int MaxCells = 1000;
constexpr qsizetype ExcerptChars = 60;

// OutOfRange still leaves the reading filled in, its cell number included, and parse() uses that
// number to look for duplicates; after Unreadable the reading must not be used.
enum class RowResult { Read, Unreadable, OutOfRange };

// The line without a pager prompt the console left in it; Enter wipes the
// prompt out with blanks, so a row may follow on the same line.
QStringView withoutPager(QStringView line, QString& joined)
{
    // The result points either into `line` or into `joined`, so both must outlive it. `joined` is
    // the caller's buffer and is written only when a prompt is found.
    const qsizetype at = line.indexOf(PagerText);
    if (at < 0)
        return line;
    const qsizetype end = line.indexOf(PagerEnd, at);
    // A prompt whose end is missing takes the rest of the line with it, as nothing marks where a
    // row would start again.
    const qsizetype rest = end < 0 ? line.size() : end + PagerEnd.size();
    joined = line.left(at).toString();
    // The blank keeps the text before the prompt and the text after it from merging into one
    // token.
    joined += QLatin1Char(' ');
    joined += line.mid(rest);
    return joined;
}

bool isClosingLine(QStringView trimmed)
{
    return trimmed == QLatin1String("@") || trimmed.contains(QLatin1String("$$")) ||
           trimmed.startsWith(QLatin1String("Command completed"));
}

QString tableName(int module)
{
    return module == CellReading::WholeString ? QStringLiteral("Cell table")
                                              : QStringLiteral("Cell table of module %1").arg(module);
}

QString rows(int count)
{
    return count == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(count);
}

QString excerpt(QStringView line)
{
    // Runs of blanks shrink before the length is measured, so the padding of a table row does not
    // use up the excerpt.
    const QString text = line.toString().simplified();
    return text.size() <= ExcerptChars ? text : text.left(ExcerptChars) + QChar(0x2026);
}

void readAmount(const Tokens& tokens, CellTableHeader::Span span, const QString& headerUnit,
                std::optional<int>& percent, std::optional<qint64>& figure, QString& unit)
{
    // Each token is recognised by its form, not its place: "55% 41000 mAH" gives percent 55,
    // figure 41000 and unit "mAH", and either the percentage or the figure may be absent.
    for (int i = span.first; i < span.first + span.count; ++i) {
        if (const std::optional<int> p = CellTokens::percent(tokens[i]))
            percent = *p;
        else if (const std::optional<int> f = CellTokens::integer(tokens[i]))
            figure = *f;
        else
            unit = tokens[i].toString();
    }
    // The row's own unit outranks the header's, and a percentage without a figure gets no unit
    // from the header.
    if (figure && unit.isEmpty())
        unit = headerUnit;
}

QString joinedText(const Tokens& tokens, CellTableHeader::Span span)
{
    QString text;
    for (int i = span.first; i < span.first + span.count; ++i) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += tokens[i];
    }
    return text;
}

bool inRange(const CellReading& r)
{
    // An absent optional value passes, so a table without a temperature or current column is not
    // rejected for it. The voltage is no optional and must fit: 3264 passes, while 326, with a
    // digit lost, falls below 1000 and fails.
    const auto within = [](const auto& value, int low, int high) { return !value || (*value >= low && *value <= high); };
    return r.voltageMv >= CellTableParser::MinVoltageMv && r.voltageMv <= CellTableParser::MaxVoltageMv &&
           within(r.temperatureMilliC, CellTableParser::MinTemperatureMilliC,
                  CellTableParser::MaxTemperatureMilliC) &&
           within(r.currentMa, -CellTableParser::MaxCurrentMa, CellTableParser::MaxCurrentMa) &&
           within(r.chargePercent, 0, 100) && within(r.energyPercent, 0, 100) && (!r.chargeFigure || *r.chargeFigure >= 0) &&
           (!r.energyFigure || *r.energyFigure >= 0);
}

RowResult readRow(const CellTableHeader& header, const Tokens& tokens, CellReading& r)
{
    CellTableHeader::Spans spans;
    // The token count is tested first, so lines run together never reach split(). Past this point
    // the spans are relied on: one for each column of the header, in the same order, each with at
    // least one token.
    if (tokens.size() > MaxRowTokens || !header.split(tokens, spans))
        return RowResult::Unreadable;
    // Held back until every column is read, so the order of the columns does not decide which
    // percentage wins.
    std::optional<int> stateOfCharge;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const CellTableHeader::Span span = spans[i];
        const QStringView token = tokens[span.first];
        switch (header.column(i)) {
        case Column::Index:
            // The index and the voltage are dereferenced unchecked: split() has to accept only
            // rows whose tokens fit these two columns.
            r.cell = *CellTokens::cellIndex(token);
            break;
        case Column::Voltage:
            r.voltageMv = *CellTokens::integer(token);
            break;
        case Column::Current:
            r.currentMa = CellTokens::integer(token);
            break;
        case Column::Temperature:
            r.temperatureMilliC = CellTokens::integer(token);
            break;
        case Column::VoltageState:
            r.voltageState = token.toString();
            break;
        case Column::TemperatureState:
            r.temperatureState = token.toString();
            break;
        case Column::CurrentState:
            r.currentState = token.toString();
            break;
        case Column::BaseState:
            r.baseState = token.toString();
            break;
        case Column::Charge:
            readAmount(tokens, span, header.unitOf(i), r.chargePercent, r.chargeFigure, r.chargeUnit);
            break;
        case Column::Energy:
            readAmount(tokens, span, header.unitOf(i), r.energyPercent, r.energyFigure, r.energyUnit);
            break;
        case Column::StateOfCharge:
            // Accepts the figure with or without its percent sign; inRange() later holds it to 0
            // to 100.
            stateOfCharge = CellTokens::percent(token);
            if (!stateOfCharge)
                stateOfCharge = CellTokens::integer(token);
            break;
        case Column::Balancing:
            r.balancing = CellTokens::flag(token);
            break;
        case Column::Other:
            // Columns of no known kind are kept under their header name, so their content is not
            // lost.
            r.extras.append({header.names()[i], joinedText(tokens, span)});
            break;
        }
    }
    // A column of its own for the charge outranks the percentage beside the figure.
    if (stateOfCharge)
        r.chargePercent = stateOfCharge;
    return inRange(r) ? RowResult::Read : RowResult::OutOfRange;
}

} // namespace

std::optional<int> CellTableParser::moduleOf(const QString& command)
{
    const Tokens words = CellTokens::split(command);
    // The first word must equal the command exactly, and a third word rules the command out.
    if (words.isEmpty() || words.front() != ConsoleCommands::Cells || words.size() > 2)
        return std::nullopt;
    if (words.size() == 1)
        return CellReading::WholeString;
    const std::optional<int> module = CellTokens::cellIndex(words[1]);
    // Module 0 is refused, so "bat 0" gives nullopt and is not taken for the whole string.
    if (!module || *module < 1 || *module > 99)
        return std::nullopt;
    return module;
}

CellTable CellTableParser::parse(const QStringList& lines, int module)
{
    CellTable table;
    table.module = module;
    std::optional<CellTableHeader> header;
    // One flag for each possible cell number, set once a row with that number has been accepted.
    QVarLengthArray<bool, MaxCells> seen(MaxCells, false);
    QString firstOther;
    QString firstSkipped;
    QString joined;
    for (const QString& line : lines) {
        // `text` and `joined` own the characters that `view`, `tokens` and `trimmed` point into.
        // Anything kept beyond this round has to be copied into a QString, as `joined` is
        // overwritten by the next pager line.
        const QString text = withoutPrompt(line);
        const QStringView view = withoutPager(text, joined);
        const Tokens tokens = CellTokens::split(view);
        if (tokens.isEmpty())
            continue;
        // Once a header is known, only lines starting with "Bat" are tried again, which catches a
        // header repeated further down the listing. If such a line is no header after all, it goes
        // on to be read as a row.
        if (!header || tokens.front().startsWith(QLatin1String("Bat"))) {
            if (std::optional<CellTableHeader> found = CellTableHeader::read(view)) {
                // The column names come from the first header, though a later one takes over the
                // cutting of rows.
                if (!header)
                    table.columns = found->names();
                header = std::move(found);
                table.hasHeader = true;
                continue;
            }
        }
        const QStringView trimmed = QStringView(view).trimmed();
        if (!header) {
            const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
            if (trimmed.contains(UnknownCommand)) {
                table.commandUnknown = true;
            } else if (colon > 0 && trimmed.front().isLetter()) {
                // A property needs a letter in front and text before its first colon; later colons
                // stay in the value.
                table.properties.append(
                    {trimmed.left(colon).trimmed().toString(), trimmed.mid(colon + 1).toString().simplified()});
            } else if (firstOther.isEmpty() && !isClosingLine(trimmed) &&
                       !trimmed.startsWith(ConsoleCommands::Cells)) {
                // Remembers the first line that is neither echo, property nor closing line, to
                // quote it if no table follows.
                firstOther = excerpt(trimmed);
            }
            continue;
        }
        if (isClosingLine(trimmed))
            continue;
        CellReading reading;
        reading.module = module;
        RowResult result = readRow(*header, tokens, reading);
        if (result != RowResult::Unreadable) {
            // Only accepted rows set the flag. If cell 5 first comes with 326 mV and then with
            // 3264 mV, the first is counted as out of range and the second is still stored. A
            // further row for cell 5 is then counted as unreadable, even if its values are out of
            // range too.
            bool& repeated = seen[reading.cell];
            if (repeated)
                result = RowResult::Unreadable; // a fragment whose number belongs to another row
            else if (result == RowResult::Read)
                repeated = true;
        }
        switch (result) {
        case RowResult::Read:
            table.readings.append(std::move(reading));
            // Continues the loop over the lines, so only skipped rows get past the switch to the
            // excerpt below.
            continue;
        case RowResult::Unreadable:
            ++table.unreadableRows;
            break;
        case RowResult::OutOfRange:
            ++table.outOfRangeRows;
            break;
        }
        if (firstSkipped.isEmpty())
            firstSkipped = excerpt(trimmed);
    }

    // With two unreadable rows and one out of range for module 3, this yields "Cell table of
    // module 3: skipped 2 rows that could not be read and 1 row with values out of range for a
    // cell", then the first skipped line. The "lists no cells" warning is left for tables where
    // nothing was skipped.
    if (table.unreadableRows > 0 || table.outOfRangeRows > 0) {
        QStringList what;
        if (table.unreadableRows > 0)
            what << QStringLiteral("%1 that could not be read").arg(rows(table.unreadableRows));
        if (table.outOfRangeRows > 0)
            what << QStringLiteral("%1 with values out of range for a cell").arg(rows(table.outOfRangeRows));
        table.warnings << QStringLiteral("%1: skipped %2 (the first: \"%3\")")
                              .arg(tableName(module), what.join(QStringLiteral(" and ")), firstSkipped);
    } else if (table.hasHeader && table.readings.isEmpty()) {
        table.warnings << QStringLiteral("%1 lists no cells").arg(tableName(module));
    }
    // An unknown command is reported through its flag alone, without a warning.
    if (!table.hasHeader && !table.commandUnknown) {
        table.warnings << (firstOther.isEmpty()
                               ? QStringLiteral("The reply holds no cell table")
                               : QStringLiteral("The reply holds no cell table: \"%1\"").arg(firstOther));
    }
    return table;
}
