/*
 * Presents the last sweep as a table with one row per module and keeps it current. When the sweep
 * reports a changed module, the whole summary is computed again and compared with the held one, so
 * that views are told no more than needed: one row changed, one row inserted, or a full reset.
 * Views are answered from the held summary alone, so where rows come or go it is replaced between
 * the matching begin and end calls.
 */
#include "CellSummaryModel.h"

#include "core/cells/CellText.h"
#include "core/cells/LastCellSweep.h"

CellSummaryModel::CellSummaryModel(const LastCellSweep& sweep, QObject* parent)
    : QAbstractTableModel(parent), m_sweep(sweep)
{
    connect(&sweep, &LastCellSweep::changed, this, &CellSummaryModel::moduleChanged);
    connect(&sweep, &LastCellSweep::cleared, this, &CellSummaryModel::reload);
    // The sweep may hold modules already, reported before these connections existed.
    reload();
}

void CellSummaryModel::moduleChanged(int module)
{
    const StackCellSummary summary = CellSummary::ofSweep(m_sweep);
    // One module more is only a candidate for an insertion: insertModule checks the others. Like
    // reload, it emits summaryChanged itself, hence the returns.
    if (summary.modules.size() == m_summary.modules.size() + 1)
        return insertModule(module, summary);
    // Past this test both lists are equally long, so one row number is valid in both.
    if (summary.modules.size() != m_summary.modules.size())
        return reload();
    int changedRow = -1;
    for (int row = 0; row < summary.modules.size(); ++row) {
        // Same count but other modules, such as 1, 2, 4 after 1, 2, 3: rows no longer match by
        // position.
        if (summary.modules[row].module != m_summary.modules[row].module)
            return reload();
        if (summary.modules[row].module == module)
            changedRow = row;
    }
    m_summary = summary;
    // Still -1 if the module has no row; summaryChanged goes out all the same.
    if (changedRow >= 0)
        emit dataChanged(index(changedRow, 0), index(changedRow, ColumnCount - 1));
    emit summaryChanged();
}

void CellSummaryModel::insertModule(int module, const StackCellSummary& summary)
{
    // Only a row for `module` added, the others as they were: else rebuilt.
    int row = 0;
    while (row < m_summary.modules.size() && m_summary.modules[row].module < module)
        ++row;
    // With 1, 2, 4 held and 3 added, row is 2: new rows 0 and 1 are compared with the same held
    // rows, new row 3 with held row 2. Row itself is skipped, so `before` is never used as -1.
    for (int i = 0; i < summary.modules.size(); ++i) {
        const int before = i < row ? i : i - 1;
        if (i != row && summary.modules[i].module != m_summary.modules[before].module)
            return reload();
    }
    if (summary.modules[row].module != module)
        return reload();
    // Announced while rowCount still gives the old count.
    beginInsertRows({}, row, row);
    m_summary = summary;
    endInsertRows();
    emit summaryChanged();
}

void CellSummaryModel::reload()
{
    beginResetModel();
    m_summary = CellSummary::ofSweep(m_sweep);
    endResetModel();
    emit summaryChanged();
}

int CellSummaryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_summary.modules.size());
}

int CellSummaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CellSummaryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_summary.modules.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const ModuleCellSummary& s = m_summary.modules[index.row()];
    const auto celsius = [](const std::optional<int>& milliC) { return CellText::celsius(milliC); };
    switch (index.column()) {
    case Module:
        return CellText::module(s.module);
    case Cells:
        return QString::number(s.cells);
    case Lowest:
        return CellText::volts(s.lowestMv);
    case Highest:
        return CellText::volts(s.highestMv);
    case Spread:
        return QString::number(s.spreadMv);
    case Mean:
        return CellText::volts(s.meanMv);
    case Weakest:
        return QString::number(s.weakestCell);
    case LowestTemperature:
        return celsius(s.lowestMilliC);
    case HighestTemperature:
        return celsius(s.highestMilliC);
    case TemperatureSpread:
        return celsius(s.temperatureSpreadMilliC);
    default:
        return {};
    }
}

QVariant CellSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum, as the section number picks the title.
    static const QStringList titles{QStringLiteral("Module"),
                                    QStringLiteral("Cells"),
                                    QStringLiteral("Lowest (V)"),
                                    QStringLiteral("Highest (V)"),
                                    QStringLiteral("Spread (mV)"),
                                    QStringLiteral("Mean (V)"),
                                    QStringLiteral("Weakest cell"),
                                    QStringLiteral("Lowest (\u00B0C)"),
                                    QStringLiteral("Highest (\u00B0C)"),
                                    QStringLiteral("Spread (\u00B0C)")};
    return section >= 0 && section < titles.size() ? titles[section] : QVariant();
}
