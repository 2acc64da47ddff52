#pragma once

#include "HistoryPlot.h"
#include "core/storage/CellHistory.h"
#include "core/storage/HealthHistory.h"
#include "core/storage/ReadingHistory.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class Environment;
class HistoryLegend;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The page "History": AH % of each unit over the last hour, day, week or
// everything, one point per unit and pixel column of the plot; or, from the
// database, a module's cell spread or one cell's voltage, or a module's
// cycles and health (once the database holds health listings) over the same ranges. It asks its
// source only while it is shown, so the viewer does no extra work until the
// page is opened, and makes its plot only then.
class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    // The source follows the active store, so it is asked for at each query.
    using Source = std::function<ReadingHistory*()>;
    // Null while the cells have no history (the memory store is active).
    using CellSource = std::function<CellHistory*()>;
    // Null likewise; the choices of cycles and health are offered only once it holds rows.
    using HealthSource = std::function<HealthHistory*()>;
    enum class Show { Charge, CellSpread, CellVoltage, Cycles, Health };
    static inline const QString NeedsDatabaseText =
        QStringLiteral("Cell history needs the database: the memory store keeps only the last sweep");

    HistoryPage(Source source, const Environment& environment, QWidget* parent = nullptr);

    // The plot is made before the page shows, so that its first frame has it.
    void setVisible(bool visible) override;

    QComboBox* rangeBox() const { return m_range; }
    QComboBox* unitBox() const { return m_unit; }
    QComboBox* showBox() const { return m_show; }
    QComboBox* moduleBox() const { return m_module; }
    QComboBox* cellBox() const { return m_cell; }
    void setCellSource(CellSource source) { m_cellSource = std::move(source); }
    void setHealthSource(HealthSource source) { m_healthSource = std::move(source); }
    Show showing() const;
    // The plot's widget; null until the page is first shown or refreshed.
    QWidget* plotView() const { return m_plot ? m_plot->widget() : nullptr; }
    QLabel* statusLabel() const { return m_status; }
    HistoryLegend* legend() const { return m_legend; }
    const HistoryResult& shown() const { return m_result; }
    // Pixel columns of the plot: the most points a unit gets.
    int plotColumns() const;

    // Queries now (also while hidden).
    void refresh();
    // New readings arrived: the chart follows them if it is on screen.
    void readingsAdded();

signals:
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillUnits();
    HistoryResult queryCells(HistoryRange range);
    HistoryResult queryHealth(HistoryRange range);
    // Adds the choices of cycles and health while the database holds health
    // rows, and takes them away otherwise.
    void offerHealth();
    // Fills a box with numbers, keeping the one chosen; the one chosen then, or -1.
    static int fillNumbers(QComboBox* box, const QList<int>& numbers,
                           const std::function<QString(int)>& caption);
    void showCellChoices();
    void draw();
    // Made at the first show or refresh; false, with the reason on the page, when it cannot be.
    bool makePlot();
    // The title and value axis of what is shown, over the span of `window`.
    HistoryPlotContent frame(const HistoryWindow& window, double lowest, double highest) const;

    Source m_source;
    CellSource m_cellSource;
    HealthSource m_healthSource;
    const Environment& m_environment;
    QComboBox* m_range;
    QComboBox* m_show;
    QComboBox* m_unit;
    QComboBox* m_module;
    QComboBox* m_cell;
    QLabel* m_unitLabel;
    QLabel* m_moduleLabel;
    QLabel* m_cellLabel;
    QLabel* m_status;
    QVBoxLayout* m_layout;
    std::unique_ptr<HistoryPlot> m_plot;
    HistoryLegend* m_legend;
    QTimer m_refreshTimer;
    HistoryResult m_result;
    QString m_error;
};
