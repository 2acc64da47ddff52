/*
 * Turns the header line of a cell table into typed columns, then uses them to divide each row's
 * tokens among those columns. read() joins header words into names and fills the names, columns
 * and units in parallel, one entry per column. split() has to search, because a charge or energy
 * value may take one to three tokens: choicesAt() proposes token counts for a column, and split()
 * backtracks until the columns use up the row exactly.
 */
#include "CellTableHeader.h"

#include <array>

namespace {

using Column = CellTableHeader::Column;
using Tokens = CellTokens::Tokens;

// Header names compared without letter case, blanks and dots, so "Volt. State",
// "Volt.St" and "V.State" are one column.
QString key(QStringView name)
{
    QString k;
    k.reserve(name.size());
    for (const QChar ch : name) {
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('.'))
            k.append(ch.toLower());
    }
    return k;
}

// Expects `k` to come from key(), so the candidates must be written in lower case without blanks
// or dots.
bool isOneOf(const QString& k, std::initializer_list<const char*> keys)
{
    for (const char* candidate : keys) {
        if (k == QLatin1String(candidate))
            return true;
    }
    return false;
}

Column columnNamed(const QString& name)
{
    const QString k = key(name);
    // Without '(' the index is -1 and left() returns the whole key. Just the charge and energy
    // tests use `bare`; the others compare the full key, bracketed unit included.
    const QString bare = k.left(k.indexOf(QLatin1Char('('))); // "ah" of "ah(mah)"
    if (isOneOf(k, {"volt", "voltage"}))
        return Column::Voltage;
    if (isOneOf(k, {"curr", "current"}))
        return Column::Current;
    if (isOneOf(k, {"tempr", "temp", "temperature"}))
        return Column::Temperature;
    if (isOneOf(k, {"vstate", "voltstate", "voltst", "vst"}))
        return Column::VoltageState;
    if (isOneOf(k, {"tstate", "tempstate", "temprstate", "tempst", "tst"}))
        return Column::TemperatureState;
    if (isOneOf(k, {"cstate", "currstate", "currst", "cst"}))
        return Column::CurrentState;
    if (isOneOf(k, {"basestate", "basest", "bstate"}))
        return Column::BaseState;
    if (isOneOf(bare, {"ah", "coulomb", "coulombah"}))
        return Column::Charge;
    if (isOneOf(bare, {"wh", "coulombwh"}))
        return Column::Energy;
    if (k == QLatin1String("soc"))
        return Column::StateOfCharge;
    if (isOneOf(k, {"bal", "balance", "balancing"}))
        return Column::Balancing;
    return Column::Other;
}

QString unitIn(const QString& name)
{
    // For "AH(mAH)" the brackets are at 2 and 6, so the three characters from 3 on give "mAH". A
    // missing bracket gives an empty unit.
    const qsizetype open = name.indexOf(QLatin1Char('('));
    const qsizetype close = name.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return QString();
    return name.mid(open + 1, close - open - 1).trimmed();
}

// The second word of a two-word name: "Base State", "Volt. State".
bool continuesName(QStringView word)
{
    for (const char* second : {"State", "St", "Status"}) {
        if (word.compare(QLatin1String(second), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The token counts a column's value may take at `at`, longest first; 0 ends.
using Choices = std::array<int, 4>;

// An amount is a percentage, a figure, or a percentage with a figure, and a figure may have a unit
// behind it. Percentage, figure and unit in a row give {3, 2, 1, 0}; a figure with its unit gives
// {2, 1, 0, 0}. At most three counts are stored, so the last slot remains the 0 that ends the
// list.
Choices amountChoices(const Tokens& tokens, qsizetype at, bool anyToken)
{
    using namespace CellTokens;
    const qsizetype left = tokens.size() - at;
    // These tests check the bounds themselves, so looking one or two tokens past the end of the
    // row is simply false.
    const auto isPercent = [&](qsizetype i) { return i < tokens.size() && percent(tokens[i]).has_value(); };
    const auto isFigure = [&](qsizetype i) { return i < tokens.size() && integer(tokens[i]).has_value(); };
    const auto isUnit = [&](qsizetype i) { return i < tokens.size() && isAmountUnit(tokens[i]); };
    Choices choices{};
    int n = 0;
    if (left <= 0)
        return choices;
    if (isPercent(at)) {
        if (isFigure(at + 1) && isUnit(at + 2))
            choices[n++] = 3;
        if (isFigure(at + 1))
            choices[n++] = 2;
        choices[n++] = 1;
    } else if (isFigure(at)) {
        if (isUnit(at + 1))
            choices[n++] = 2;
        choices[n++] = 1;
    } else if (anyToken) {
        // Used for unknown columns: whatever the token is, it can stand as a value of its own.
        choices[n++] = 1;
    }
    return choices;
}

Choices choicesAt(Column column, const Tokens& tokens, qsizetype at)
{
    using namespace CellTokens;
    if (at >= tokens.size())
        return {};
    const QStringView token = tokens[at];
    bool fits = false;
    switch (column) {
    case Column::Index:
        fits = cellIndex(token).has_value();
        break;
    case Column::Voltage:
    case Column::Current:
    case Column::Temperature:
        fits = integer(token).has_value();
        break;
    case Column::VoltageState:
    case Column::TemperatureState:
    case Column::CurrentState:
    case Column::BaseState:
        fits = isStateWord(token);
        break;
    case Column::StateOfCharge:
        fits = percent(token).has_value() || integer(token).has_value();
        break;
    case Column::Balancing:
        fits = flag(token).has_value();
        break;
    case Column::Charge:
    case Column::Energy:
        return amountChoices(tokens, at, false);
    case Column::Other:
        return amountChoices(tokens, at, true);
    }
    // The columns that reach this point take exactly one token or, if it does not fit, refuse the
    // position.
    return fits ? Choices{1, 0, 0, 0} : Choices{};
}

} // namespace

std::optional<CellTableHeader> CellTableHeader::read(QStringView line)
{
    const Tokens words = CellTokens::split(line);
    // The match is exact in letter case, so a line starting with "bat" is not a header.
    if (words.isEmpty() || (words.front() != QLatin1String("Bat") && words.front() != QLatin1String("Battery")))
        return std::nullopt;
    CellTableHeader header;
    for (const QStringView word : words) {
        // "AH (mAH)" becomes "AH(mAH)", the form in which columnNamed() and unitIn() expect a
        // unit. A second word such as "State" is joined with a blank instead, but not to the first
        // name, which stays the index column.
        const bool attaches = !header.m_names.isEmpty() && word.startsWith(QLatin1Char('('));
        if (attaches) {
            header.m_names.last() += word;
        } else if (header.m_names.size() > 1 && continuesName(word)) {
            header.m_names.last() += QLatin1Char(' ');
            header.m_names.last() += word;
        } else {
            header.m_names.append(word.toString());
        }
    }
    bool hasVoltage = false;
    for (qsizetype i = 0; i < header.m_names.size(); ++i) {
        // The first column is the index by position; its name is not looked up.
        const Column column = i == 0 ? Column::Index : columnNamed(header.m_names[i]);
        hasVoltage = hasVoltage || column == Column::Voltage;
        header.m_columns.append(column);
        header.m_units.append(unitIn(header.m_names[i]));
    }
    // A line that begins like a header but names no voltage column is refused.
    if (!hasVoltage)
        return std::nullopt;
    return header;
}

bool CellTableHeader::split(const Tokens& tokens, Spans& spans) const
{
    const qsizetype columns = m_columns.size();
    // One more than the tokens, because `at` may equal their count once all are used: 3 tokens
    // give the positions 0 to 3.
    const qsizetype width = tokens.size() + 1;
    spans.resize(columns);
    // Cut points known to lead nowhere, so a row is tried in columns x tokens
    // steps at most, however ambiguous its values.
    QVarLengthArray<bool, 1024> deadEnd(columns * width, false);
    // A lambda cannot name itself, so it receives itself as `self`; the recursion also needs the
    // return type spelled out.
    const auto cut = [&](const auto& self, qsizetype column, qsizetype at) -> bool {
        // Columns and tokens must run out together; a row with tokens left over is no match.
        if (column == columns)
            return at == tokens.size();
        bool& dead = deadEnd[column * width + at];
        if (dead)
            return false;
        for (const int count : choicesAt(m_columns[column], tokens, at)) {
            if (count == 0)
                break;
            // The span is written only once the rest of the row fits. With columns Charge and
            // StateOfCharge and a row of a percentage and a figure, Charge first tries both
            // tokens, which leaves none for StateOfCharge; it then takes one, and the row fits.
            if (self(self, column + 1, at + count)) {
                spans[column] = {int(at), count};
                return true;
            }
        }
        // Whether the rest fits depends only on `column` and `at`, so a failure here holds for
        // every other path that reaches the same point.
        dead = true;
        return false;
    };
    return cut(cut, 0, 0);
}
