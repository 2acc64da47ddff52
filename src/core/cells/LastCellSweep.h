#pragma once

#include "core/updates/MonitorOutput.h"
#include "core/records/CellReading.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>

#include <optional>

struct CellTable;

// The cells of the last sweep: per module the readings of its latest cell
// table and when it was read. A "bat N" table replaces module N's cells; a
// "bat" table of a high-voltage string replaces everything, as does a "bat N"
// after one (a stack answers one or the other). Memory only, for the run.
class LastCellSweep : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    // More than any stack has: 99 low-voltage modules of 16 cells, or a
    // high-voltage string of 120. Cells beyond it are not kept.
    static constexpr int MaxCells = 2000;

    explicit LastCellSweep(QObject* parent = nullptr);

    // A table without readings (no header, or every row skipped) tells
    // nothing new and keeps what is there.
    void take(const CellTable& table, const QDateTime& readAt);
    // The cell tables of a monitored stack.
    void take(const StackUpdate& update) override;
    void clear();
    // From now on only the cell tables of `stack` (none: of every stack), starting with none.
    void follow(const std::optional<QString>& stack);

    bool isEmpty() const { return m_modules.isEmpty(); }
    int cellCount() const { return m_cellCount; }
    // In ascending order; CellReading::WholeString alone for a "bat" string.
    QList<int> modules() const { return m_modules.keys(); }
    QList<CellReading> cells(int module) const { return m_modules.value(module).cells; }
    QDateTime readAt(int module) const { return m_modules.value(module).readAt; }
    // Every cell, module by module, in the order the tables listed them.
    QList<CellReading> allCells() const;
    // Cells of the last table taken that did not fit under MaxCells.
    int droppedCells() const { return m_dropped; }

signals:
    // The cells of `module` were replaced (after a "bat", every module was).
    void changed(int module);
    void cleared();

private:
    struct ModuleCells
    {
        QDateTime readAt;
        QList<CellReading> cells;
    };

    QMap<int, ModuleCells> m_modules;
    std::optional<QString> m_stack;
    int m_cellCount = 0;
    int m_dropped = 0;
};
