#pragma once

#include <QWidget>

#include <functional>

class CellPicture;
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
// temperature with the weakest cell, the stack's lowest and highest cell, a
// picture of every cell around its module's mean (CellPicture), and every
// cell in a table below. Its controls are made when it is first
// shown or asked for: many a run never opens it.
class CellPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString NothingReadText = QStringLiteral(
        "No cell table has been read yet. To read one, set \"Cells every N min\" beside \"Poll every N s\" "
        "(with polling on), or send bat (on a low-voltage stack: bat N for module N) from the command line.");

    explicit CellPage(const LastCellSweep& sweep, QWidget* parent = nullptr);

    // Its controls are made before it shows, so that its first frame and the focus find them.
    void setVisible(bool visible) override;

    QTableView* cellTable() const { return built().m_cellTable; }
    QTableView* summaryTable() const { return built().m_summaryTable; }
    ValueLabel* stackLabel() const { return built().m_stack; }
    QLabel* nothingReadLabel() const { return built().m_nothingRead; }
    QToolButton* exportButton() const { return built().m_export; }
    CellPicture* picture() const { return built().m_picture; }
    // The spread threshold the picture draws, asked at each drawing.
    void setSpreadThreshold(std::function<int()> millivolts);
    // Shows the cells once there are any, the advice until then.
    bool showsCells() const;

    static QString stackText(const CellSummaryModel& summary);

signals:
    // The export button was clicked.
    void exportAsked();

private:
    const CellPage& built() const;
    void build();
    void update();

    const LastCellSweep& m_sweep;
    CellTableModel* m_cells;
    CellSummaryModel* m_summary;
    QStackedWidget* m_stackedPages = nullptr;
    QLabel* m_nothingRead = nullptr;
    ValueLabel* m_stack = nullptr;
    QTableView* m_summaryTable = nullptr;
    QTableView* m_cellTable = nullptr;
    QToolButton* m_export = nullptr;
    CellPicture* m_picture = nullptr;
    std::function<int()> m_spreadMv;
};
