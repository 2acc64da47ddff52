/*
 * Presents each cell of the last sweep as a row and keeps its own copy of the readings, with one
 * summary per module for the mean and the weakest cell. When the sweep reports a module, its new
 * readings are compared with the held rows, and the outcome is an update in place, an insertion or
 * a full reset. Display text, colours and fonts are then worked out on request from the held
 * readings and summaries, which therefore have to change together.
 */
#include "CellTableModel.h"

#include "core/cells/CellText.h"
#include "core/cells/LastCellSweep.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>

CellTableModel::CellTableModel(const LastCellSweep& sweep, QObject* parent)
    : QAbstractTableModel(parent), m_sweep(sweep)
{
    connect(&sweep, &LastCellSweep::changed, this, &CellTableModel::moduleChanged);
    connect(&sweep, &LastCellSweep::cleared, this, &CellTableModel::reload);
    reload();
}

void CellTableModel::moduleChanged(int module)
{
    const QList<CellReading> cells = m_sweep.cells(module);
    qsizetype first = -1;
    qsizetype count = 0;
    // Finds the module's first row and its number of rows. The two describe a block only because a
    // module's rows lie next to each other.
    for (qsizetype row = 0; row < m_cells.size(); ++row) {
        if (m_cells[row].module != module)
            continue;
        if (first < 0)
            first = row;
        ++count;
    }
    // The total shows that nothing else differs: with 24 rows held and 12 new cells, the sweep
    // must have 36. Otherwise the table is rebuilt below.
    if (first < 0 && !cells.isEmpty() && m_sweep.cellCount() == m_cells.size() + cells.size())
        return insertModule(module, cells);
    bool sameCells = first >= 0 && count == cells.size() && m_sweep.cellCount() == m_cells.size();
    // The same number of cells is not enough: each row must keep its cell number, or a selected
    // row would come to stand for another cell.
    for (qsizetype i = 0; sameCells && i < count; ++i)
        sameCells = m_cells[first + i].cell == cells[i].cell;
    if (!sameCells)
        return reload();
    // Fits exactly, as sameCells has made sure that the block and the new readings are equally
    // long.
    std::copy(cells.cbegin(), cells.cend(), m_cells.begin() + first);
    if (const auto summary = CellSummary::ofModule(module, cells))
        m_summaries.insert(module, *summary);
    // The whole block, not just the cells whose readings moved: a new mean shifts the distance and
    // colour of every cell in the module.
    emit dataChanged(index(int(first), 0), index(int(first + count - 1), ColumnCount - 1));
}

void CellTableModel::insertModule(int module, const QList<CellReading>& cells)
{
    // The rows are in module order, as the sweep keeps them.
    qsizetype at = 0;
    while (at < m_cells.size() && m_cells[at].module < module)
        ++at;
    // The last row is inclusive: 12 cells put in at row 24 take rows 24 to 35. The caller has
    // ruled out an empty list, which would end before it starts.
    beginInsertRows({}, int(at), int(at + cells.size() - 1));
    // Opens a gap of blank readings, filled by the copy that follows.
    m_cells.insert(at, cells.size(), CellReading());
    std::copy(cells.cbegin(), cells.cend(), m_cells.begin() + at);
    // Stored before endInsertRows, since views may ask for the new rows as soon as that is called.
    if (const auto summary = CellSummary::ofModule(module, cells))
        m_summaries.insert(module, *summary);
    endInsertRows();
}

void CellTableModel::reload()
{
    // At most LastCellSweep::MaxCells rows: rebuilt whole, as the summaries are.
    beginResetModel();
    m_cells = m_sweep.allCells();
    // Drops the summaries of modules that have left the sweep.
    m_summaries.clear();
    for (const int module : m_sweep.modules()) {
        if (const auto summary = CellSummary::ofModule(module, m_sweep.cells(module)))
            m_summaries.insert(module, *summary);
    }
    endResetModel();
}

int CellTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

int CellTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QColor CellTableModel::distanceColour(double distanceMv)
{
    const double share = std::min(1.0, std::abs(distanceMv) / FullColourMv);
    // White at the mean; warm for a cell below it, cool for one above.
    const QColor full = distanceMv < 0 ? QColor(240, 110, 60) : QColor(80, 140, 235);
    // Moves each channel from 255 towards the full colour by `share`. At -25 mV the share is 0.5,
    // so (240, 110, 60) gives 247.5, 182.5 and 157.5, rounded to (248, 183, 158).
    const auto blend = [share](int to) { return int(std::lround(255 - (255 - to) * share)); };
    return QColor(blend(full.red()), blend(full.green()), blend(full.blue()));
}

// Does not check the row: data() does so before it calls this.
QString CellTableModel::text(int row, int column) const
{
    const CellReading& c = m_cells[row];
    const ModuleCellSummary summary = m_summaries.value(c.module);
    switch (column) {
    case Module:
        return CellText::module(c.module);
    case Cell:
        // value() returns a default summary for a module that has none; the count keeps such a
        // summary from naming a weakest cell.
        if (summary.cells > 0 && summary.weakestCell == c.cell)
            return QStringLiteral("%1 (weakest)").arg(c.cell);
        return QString::number(c.cell);
    case Voltage:
        return CellText::volts(c.voltageMv);
    case FromMean:
        return CellText::fromMean(c.voltageMv - summary.meanMv);
    case Current:
        return CellText::amperes(c.currentMa);
    case Temperature:
        return CellText::celsius(c.temperatureMilliC);
    case VoltageState:
        return c.voltageState;
    case TemperatureState:
        return c.temperatureState;
    case Charge:
        return CellText::charge(c);
    case Balancing:
        return CellText::balancing(c.balancing);
    default:
        return QString();
    }
}

QVariant CellTableModel::data(const QModelIndex& index, int role) const
{
    // Guards the direct access to m_cells below, here and in text().
    if (!index.isValid() || index.row() >= m_cells.size() || index.column() >= ColumnCount)
        return {};
    const CellReading& c = m_cells[index.row()];
    const ModuleCellSummary summary = m_summaries.value(c.module);
    const double distance = c.voltageMv - summary.meanMv;
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // The colour's meaning in words, for the pointer and for assistive technology alike.
        if (index.column() == Voltage || index.column() == FromMean)
            return QStringLiteral("%1 from the mean of module %2 (%3 V)")
                .arg(CellText::fromMean(distance), CellText::module(c.module), CellText::volts(summary.meanMv));
        return {};
    case Qt::BackgroundRole:
        if (index.column() == Voltage || index.column() == FromMean)
            return distanceColour(distance);
        return {};
    case Qt::ForegroundRole:
        if (index.column() == Voltage || index.column() == FromMean)
            return QColor(Qt::black); // readable on the light colours in a dark theme too
        return {};
    case Qt::FontRole:
        // The column is not asked for, so the weakest cell's whole row is bold.
        if (summary.cells > 0 && summary.weakestCell == c.cell) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Relies on the order of the Column enum: Module to Temperature hold numbers, the later
        // columns are left to the view's default. A column added before Temperature is
        // right-aligned too.
        if (index.column() <= Temperature)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // One title per Column value, in the same order; a column added or moved there needs the same
    // here.
    static const QStringList titles{
        QStringLiteral("Module"),        QStringLiteral("Cell"),          QStringLiteral("Voltage (V)"),
        QStringLiteral("From mean"),     QStringLiteral("Current (A)"),   QStringLiteral("Temperature (\u00B0C)"),
        QStringLiteral("Voltage state"), QStringLiteral("Temperature state"), QStringLiteral("Charge"),
        QStringLiteral("Balancing")};
    return section >= 0 && section < titles.size() ? titles[section] : QVariant();
}
