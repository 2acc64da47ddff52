/*
 * Turns the lines of a console's module table into one reading per fitted module, plus sentences
 * on what could not be used. parse() goes through the lines once: a header line fixes the layout,
 * which governs the rows below it until another header comes. Each row is split into tokens, read
 * at fixed positions or under the columns the header names, and then given the text of its
 * columns. What the table lacks is gathered on the way and put into a single notice after the last
 * line, while a row that cannot be read gets its own warning.
 */
#include "UnitTableParser.h"

#include "core/console/ConsoleCommands.h"
#include "core/console/ConsoleText.h"
#include "TableHeader.h"

#include <algorithm>
#include <array>

namespace {

using Positions = std::array<int, TableHeader::FieldCount>;

// Token positions in the order of TableHeader::Field, so 1 is Volt and 15 is ChargeWh. A change to
// that enum's order must be made here too; -1 marks a field the row does not have.
const Positions ClassicUnitPositions{1, 10, 11, 12, 15};
// The first low-voltage firmware's order; no WH column.
const Positions ClassicPowerPositions{1, 9, 11, 12, -1};

// ChargeWh is not among them, so a header without it is still read by column.
const QList<TableHeader::Field> NeededFields{TableHeader::Volt, TableHeader::VoltState,
                                             TableHeader::TempState, TableHeader::ChargeAh};

// Classic wants a full row of 16 tokens, ByPosition takes shorter ones that reach the AH charge,
// and ByColumn works out the positions anew for each row.
enum class Method { Classic, ByColumn, ByPosition };

struct Layout
{
    TableHeader header;
    Method method = Method::Classic;
    // A named header in the classic layout: full rows keep the classic
    // positions, a short row or one with a dash is read by column.
    bool classicByName = false;
    // Needed columns the header does not name. It stays empty when the header names no field at
    // all, so that case gives no notice.
    QStringList missing;
};

// A dash stands where a console has no value.
bool isNoValue(const QString& text)
{
    return text == QLatin1String("-");
}

QString withoutPercent(const QString& token)
{
    return token.endsWith(QLatin1Char('%')) ? token.chopped(1) : token;
}

bool isHeader(const QString& line, TableKind kind)
{
    if (kind == TableKind::Unit)
        return line.contains(QLatin1String("Index"));
    return trimLow(line).startsWith(QLatin1String("Power"));
}

Layout layoutOf(const QString& line, TableKind kind)
{
    QStringList names = UnitTableParser::tokenize(line);
    if (kind == TableKind::Unit) {
        // Words before the "Index" column are no columns of the rows.
        while (!names.isEmpty() && !names.first().contains(QLatin1String("Index")))
            names.removeFirst();
    }
    Layout layout;
    layout.header = TableHeader(names);
    const TableHeader& header = layout.header;
    if (!header.namesAnyField()) {
        layout.method = kind == TableKind::Unit ? Method::Classic : Method::ByPosition;
        return layout;
    }
    layout.missing = header.missing(NeededFields);
    if (!layout.missing.isEmpty()) {
        layout.method = kind == TableKind::Unit ? Method::Classic : Method::ByPosition;
        return layout;
    }
    layout.method = Method::ByColumn;
    // usualToken() must agree for all five fields, ChargeWh included; one shifted column makes the
    // whole table go by column.
    if (kind == TableKind::Unit) {
        bool classic = true;
        for (int field = 0; field < TableHeader::FieldCount; ++field)
            classic = classic && header.usualToken(TableHeader::Field(field)) == ClassicUnitPositions[field];
        layout.classicByName = classic;
    }
    return layout;
}

// A module that is not fitted: "Absent" and dashes where the values would be.
bool isAbsentModule(const QStringList& tokens)
{
    for (const QString& token : tokens) {
        if (token.compare(QLatin1String("Absent"), Qt::CaseInsensitive) == 0)
            return true;
    }
    // A dash as the second token is enough without the word. A row of only its number is not
    // absent and goes on to readRow().
    return tokens.size() > 1 && tokens[1] == QLatin1String("-");
}

struct RowResult
{
    bool ok = false;
    QString problem;
    ModuleReading reading;
    // The charges as written, sign included.
    QString ahWritten;
    QString whWritten;
};

RowResult skipped(const QString& problem)
{
    RowResult result;
    result.problem = problem;
    return result;
}

// Token 15 is the highest one used, hence the 16 required: a row of 12 is refused with "it has 12
// of 16 values". Dashes pass through as text here, unlike in readAt().
RowResult readClassic(const QStringList& tokens)
{
    if (tokens.size() < UnitTableParser::RowTokens) {
        return skipped(QStringLiteral("it has %1 of %2 values").arg(tokens.size()).arg(UnitTableParser::RowTokens));
    }
    return {true,
            {},
            {tokens[0], tokens[1], tokens[10], tokens[11], withoutPercent(tokens[12]), withoutPercent(tokens[15]),
             {}},
            tokens[12],
            tokens[15]};
}

// The fields up to the charge must be there; the WH charge may be missing,
// as the last columns of a slave's row with an older firmware are.
RowResult readAt(const QStringList& tokens, const Positions& at)
{
    // Relies on Volt to ChargeAh being the first four fields of the enum. With
    // ClassicPowerPositions the AH charge is token 12, so a row needs at least 13 tokens.
    for (int field = 0; field <= TableHeader::ChargeAh; ++field) {
        if (at[field] >= tokens.size()) {
            return skipped(
                QStringLiteral("it has no value under %1").arg(TableHeader::fieldName(TableHeader::Field(field))));
        }
    }
    // Gives an empty string for a field without a column, one past the row's end, or a dash.
    const auto value = [&](TableHeader::Field field) {
        if (at[field] < 0 || at[field] >= tokens.size() || isNoValue(tokens[at[field]]))
            return QString();
        return tokens[at[field]];
    };
    const QString ah = value(TableHeader::ChargeAh);
    const QString wh = value(TableHeader::ChargeWh);
    return {true,
            {},
            {tokens[0], value(TableHeader::Volt), value(TableHeader::VoltState), value(TableHeader::TempState),
             withoutPercent(ah), withoutPercent(wh), {}},
            ah,
            wh};
}

bool hasNoValue(const QStringList& tokens)
{
    return std::any_of(tokens.cbegin(), tokens.cend(), isNoValue);
}

RowResult readRow(const QStringList& tokens, const Layout& layout, TableKind kind)
{
    switch (layout.method) {
    case Method::Classic:
        return readClassic(tokens);
    case Method::ByPosition:
        return readAt(tokens, kind == TableKind::Unit ? ClassicUnitPositions : ClassicPowerPositions);
    case Method::ByColumn:
        break;
    }
    if (layout.classicByName && tokens.size() >= UnitTableParser::RowTokens && !hasNoValue(tokens))
        return readClassic(tokens);
    // Worked out per row, because a value can take several tokens: "20%  10000 mAH" takes three
    // and moves the columns after it.
    const QList<int> starts = layout.header.columnStarts(tokens);
    Positions at{};
    for (int field = 0; field < TableHeader::FieldCount; ++field) {
        const int column = layout.header.column(TableHeader::Field(field));
        // A start beyond the row is passed on as it is; readAt() refuses the row for it, or leaves
        // just the WH charge empty.
        at[field] = column < 0 ? -1 : starts[column];
    }
    return readAt(tokens, at);
}

// A column's text runs from its start to the next column's start, the last one taking the rest.
// With starts 12 and 15, tokens 12 to 14 become "20% 10000 mAH". Starts past the end are cut to
// the row's size, which gives an empty text.
QList<ColumnValue> columnValues(const QStringList& tokens, const TableHeader& header)
{
    const QStringList& names = header.names();
    const QList<int> starts = header.columnStarts(tokens);
    QList<ColumnValue> values;
    values.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const qsizetype from = std::min<qsizetype>(starts[i], tokens.size());
        const qsizetype to = i + 1 < starts.size() ? std::min<qsizetype>(starts[i + 1], tokens.size()) : tokens.size();
        const QString text = tokens.mid(from, std::max<qsizetype>(0, to - from)).join(QLatin1Char(' '));
        values.append({names[i], isNoValue(text) ? QString() : text});
    }
    return values;
}

// The columns after the row's number that the row leaves empty: a dash, or
// a row that ends before them.
QStringList emptyColumns(const QList<ColumnValue>& values)
{
    QStringList empty;
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (values[i].text.isEmpty())
            empty.append(values[i].name);
    }
    return empty;
}

// What a table lacked, gathered over its rows and said once.
struct Lacks
{
    QStringList headerColumns;
    QStringList rowValues;
    QList<int> absent;
    QStringList percentSigns;
    int lastPresent = -1;

    // Takes the charge as written, since the reading has already lost its percent sign; an empty
    // charge is no complaint here.
    void percentOf(const QString& unit, const QString& written)
    {
        if (!written.isEmpty() && !written.endsWith(QLatin1Char('%')))
            percentSigns.append(QStringLiteral("the % sign of module %1's charge %2").arg(unit, written));
    }

    QString notice(const QString& table) const
    {
        QStringList parts = rowValues;
        // Absent slots behind the last fitted module go unmentioned: with 1, 2 and 4 read and 3
        // and 5 absent, only 3 is named.
        for (int module : absent) {
            if (module < lastPresent)
                parts.append(QStringLiteral("module %1 (absent)").arg(module));
        }
        parts << percentSigns;
        QString text;
        if (!headerColumns.isEmpty()) {
            text = QStringLiteral("The %1 table's header has no column %2; its rows were read by position")
                       .arg(table, headerColumns.join(QStringLiteral(", ")));
            if (!parts.isEmpty())
                text += QStringLiteral("; it lacks ") + parts.join(QStringLiteral("; "));
        } else if (!parts.isEmpty()) {
            // The table's name goes in before the parts are joined on, so percent signs in them
            // are not taken for placeholders.
            text = QStringLiteral("The %1 table lacks ").arg(table) + parts.join(QStringLiteral("; "));
        }
        return text;
    }
};

} // namespace

// Splits at spaces, but not at those between quote marks, which stay part of the token: 1 'a b' 3
// gives three tokens. An unclosed quote runs to the end of the line.
QStringList UnitTableParser::tokenize(const QString& line)
{
    QStringList tokens;
    QString current;
    bool inToken = false;
    QChar quote;
    // A token of tabs alone trims to nothing and is no value: the row gets shorter.
    const auto finish = [&] {
        QString token = trimLow(current);
        if (!token.isEmpty())
            tokens.append(token);
        current.clear();
        inToken = false;
    };
    for (const QChar ch : line) {
        if (!quote.isNull()) {
            current.append(ch);
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char(' ')) {
            if (inToken)
                finish();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
            quote = ch;
        current.append(ch);
        inToken = true;
    }
    if (inToken)
        finish();
    return tokens;
}

bool UnitTableParser::isUnitNumber(const QString& token)
{
    // "0" to "99" written without leading zeros or signs.
    if (token.isEmpty() || token.size() > 2)
        return false;
    for (const QChar ch : token) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return token.size() == 1 || token[0] != QLatin1Char('0');
}

UnitTable UnitTableParser::parse(const QStringList& lines, TableKind kind)
{
    const QString rowName = kind == TableKind::Unit ? QStringLiteral("Unit") : QStringLiteral("Power");
    const QString tableName = kind == TableKind::Unit ? ConsoleCommands::Unit : ConsoleCommands::Power;
    UnitTable table;
    bool headerSeen = false;
    Layout layout;
    Lacks lacks;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (isHeader(line, kind)) {
            headerSeen = true;
            // Replaces the former layout, so a later header decides for the rows after it; its
            // missing columns join those already noted, each once.
            layout = layoutOf(line, kind);
            for (const QString& name : std::as_const(layout.missing)) {
                if (!lacks.headerColumns.contains(name))
                    lacks.headerColumns.append(name);
            }
            continue;
        }
        if (!headerSeen)
            continue;
        const QStringList tokens = tokenize(line);
        if (tokens.isEmpty() || !isUnitNumber(tokens.first()))
            continue;
        // A module that is not fitted; named only when a fitted one follows it.
        if (isAbsentModule(tokens)) {
            lacks.absent.append(tokens.first().toInt());
            continue;
        }
        const RowResult row = readRow(tokens, layout, kind);
        if (!row.ok) {
            // One arg() call with all three texts keeps a "%1" inside the console's line from
            // being replaced.
            table.warnings.append(
                QStringLiteral("%1 row skipped, %2: \"%3\"").arg(rowName, row.problem, line));
            continue;
        }
        ModuleReading reading = row.reading;
        reading.columns = columnValues(tokens, layout.header);
        reading.readFigures();
        // A reading without a number counts as -1 and leaves the maximum alone; skipped rows do
        // not get here.
        lacks.lastPresent = std::max(lacks.lastPresent, reading.number.value_or(-1));
        const QStringList empty = emptyColumns(reading.columns);
        if (!empty.isEmpty()) {
            lacks.rowValues.append(QStringLiteral("values of module %1 under %2")
                                       .arg(reading.moduleText, empty.join(QStringLiteral(", "))));
        }
        lacks.percentOf(reading.moduleText, row.ahWritten);
        lacks.percentOf(reading.moduleText, row.whWritten);
        table.readings.append(std::move(reading));
    }
    // The last fitted module, which decides the absent ones to name, is known only after all rows.
    const QString lacking = lacks.notice(tableName);
    if (!lacking.isEmpty())
        table.notices.append(lacking);
    // Also met when all rows were absent or skipped. Without a header the table comes back empty
    // and without notices.
    if (headerSeen && table.readings.isEmpty())
        table.notices.append(QStringLiteral("The %1 table has a header but no readable row").arg(tableName));
    return table;
}
