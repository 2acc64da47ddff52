#pragma once

#include <QWidget>

class CellSummaryModel;
class CellTableModel;
class LastCellSweep;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;
class ValueLabel;

// The page "Cells": until a cell table has been read, what to do to read
// one; then per module the lowest, highest and spread of cell voltage and
// temperature with the weakest cell, the stack's lowest and highest cell,
// and every cell in a table below.
class CellPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString NothingReadText = QStringLiteral(
        "No cell table has been read yet. To read one, set \"Cells every N min\" beside \"Poll every N s\" "
        "(with polling on), or send bat (on a low-voltage stack: bat N for module N) from the command line.");

    explicit CellPage(const LastCellSweep& sweep, QWidget* parent = nullptr);

    QTableView* cellTable() const { return m_cellTable; }
    QTableView* summaryTable() const { return m_summaryTable; }
    ValueLabel* stackLabel() const { return m_stack; }
    QLabel* nothingReadLabel() const { return m_nothingRead; }
    QToolButton* exportButton() const { return m_export; }
    // Shows the cells once there are any, the advice until then.
    bool showsCells() const;

    static QString stackText(const CellSummaryModel& summary);

private:
    void update();

    const LastCellSweep& m_sweep;
    CellTableModel* m_cells;
    CellSummaryModel* m_summary;
    QStackedWidget* m_stackedPages;
    QLabel* m_nothingRead;
    ValueLabel* m_stack;
    QTableView* m_summaryTable;
    QTableView* m_cellTable;
    QToolButton* m_export;
};
