/*
 * Turns the latest health listings into table rows, one a module. The model keeps just the list of
 * module numbers; text() looks up the listing behind a row in LastHealth each time it is asked,
 * and data() passes the result on for display. LastHealth::changed leads to reload(), which takes
 * the new numbers inside a model reset. Values a listing lacks become empty cells, not zeros. The
 * LastHealth is held by reference and must outlive the model's use.
 */
#include "HealthModuleModel.h"

#include "core/health/LastHealth.h"

#include <QLocale>

namespace {

// Counters of events, not of protections.
bool isProtection(const QString& name)
{
    // These end in " Times" as well, so the suffix alone cannot tell them apart; the match is
    // exact and case-sensitive.
    static const QStringList Events{QStringLiteral("CYCLE Times"), QStringLiteral("Charge Times"),
                                    QStringLiteral("Idle Times"),  QStringLiteral("Reset Times"),
                                    QStringLiteral("Shut Times"),  QStringLiteral("SOH Times")};
    return name.endsWith(QLatin1String(" Times")) && !Events.contains(name);
}

QString protections(const ModuleStats& stats)
{
    QStringList tripped;
    for (const ColumnValue& value : stats.values) {
        bool ok = false;
        const qint64 count = value.text.toLongLong(&ok);
        // chopped(6) drops the " Times" that isProtection() has just checked for: a name "X Times"
        // with the text "3" gives "X 3". Text that is no whole number, and counts of zero or less,
        // are skipped.
        if (ok && count > 0 && isProtection(value.name))
            tripped.append(QStringLiteral("%1 %2").arg(value.name.chopped(6)).arg(count));
    }
    return tripped.isEmpty() ? QStringLiteral("none") : tripped.join(QStringLiteral(", "));
}

// The cell whose health count is highest, and any status other than normal.
QString cellsText(const CellHealthTable& table)
{
    const CellHealth* worst = nullptr;
    // Starts below zero so that a count of 0 is taken too; the strict comparison keeps the first
    // of equal cells. Counts 0, 2, 2 give the second cell with 2, while all zeros add no "highest
    // count" part.
    qint64 worstCount = -1;
    QStringList statuses;
    for (const CellHealth& cell : table.cells) {
        bool ok = false;
        const qint64 count = cell.count.toLongLong(&ok);
        if (ok && count > worstCount) {
            worst = &cell;
            worstCount = count;
        }
        // Checked apart from the count, so a cell whose count cannot be read is still listed for
        // its status.
        if (!cell.status.isEmpty() && cell.status.compare(QLatin1String("Normal"), Qt::CaseInsensitive) != 0)
            statuses.append(QStringLiteral("cell %1 %2").arg(cell.cell).arg(cell.status));
    }
    QString text = QStringLiteral("%1 cells").arg(table.cells.size());
    if (worst && worstCount > 0)
        text += QStringLiteral(", highest count %1 (cell %2)").arg(worstCount).arg(worst->cell);
    if (!statuses.isEmpty())
        text += QStringLiteral("; ") + statuses.join(QStringLiteral(", "));
    return text;
}

QString percent(const std::optional<double>& value)
{
    return value ? QStringLiteral("%1 %").arg(*value) : QString();
}

} // namespace

HealthModuleModel::HealthModuleModel(const LastHealth& health, QObject* parent)
    : QAbstractTableModel(parent), m_health(health)
{
    connect(&health, &LastHealth::changed, this, &HealthModuleModel::reload);
    m_modules = health.modules();
}

void HealthModuleModel::reload()
{
    // Views must drop their indexes before the rows change, hence the swap between begin and end.
    beginResetModel();
    m_modules = m_health.modules();
    endResetModel();
}

int HealthModuleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_modules.size());
}

int HealthModuleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HealthModuleModel::text(int row, Column column) const
{
    if (row < 0 || row >= m_modules.size())
        return QString();
    const int number = m_modules[row];
    const LastHealth::Module module = m_health.module(number);
    // Null when the module has no stat listing, which the cases below turn into empty text; its
    // cells may still be known.
    const ModuleStats* stats = module.stats ? &*module.stats : nullptr;
    switch (column) {
    case Module:
        return QString::number(number);
    case Cycles:
        return stats && stats->cycles ? QString::number(*stats->cycles) : QString();
    case Health:
        return stats ? percent(stats->healthPercent) : QString();
    case Charges:
        return stats ? stats->value(QStringLiteral("Charge Cnt")) : QString();
    case Discharges:
        return stats ? stats->value(QStringLiteral("Discharge Cnt")) : QString();
    case Protections:
        return stats ? protections(*stats) : QString();
    case Cells:
        return module.cells ? cellsText(*module.cells) : QString();
    case ReadAt: {
        // An invalid QDateTime sorts before a valid one, so with one of the two listings read its
        // time wins; with neither, the text is empty.
        const QDateTime at = std::max(module.statsReadAt, module.cellsReadAt);
        return at.isValid() ? QLocale().toString(at.time(), QLocale::ShortFormat) : QString();
    }
    case ColumnCount:
        break;
    }
    return QString();
}

QVariant HealthModuleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole) {
        // The tooltip is the same in each column: the module's whole stat listing, including the
        // zero counters that the Protections column leaves out.
        const LastHealth::Module module = m_health.module(m_modules.value(index.row()));
        if (!module.stats)
            return {};
        QStringList lines;
        for (const ColumnValue& value : module.stats->values)
            lines.append(value.name + QStringLiteral(": ") + value.text);
        return lines.join(QLatin1Char('\n'));
    }
    return text(index.row(), Column(index.column()));
}

QVariant HealthModuleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Module:
        return QStringLiteral("Module");
    case Cycles:
        return QStringLiteral("Cycles");
    case Health:
        return QStringLiteral("Health");
    case Charges:
        return QStringLiteral("Charges");
    case Discharges:
        return QStringLiteral("Discharges");
    case Protections:
        return QStringLiteral("Protections tripped");
    case Cells:
        return QStringLiteral("Cells' health");
    case ReadAt:
        return QStringLiteral("Read at");
    default:
        return {};
    }
}
