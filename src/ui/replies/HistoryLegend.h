#pragma once

#include <QColor>
#include <QList>
#include <QListWidget>
#include <QString>

// The History chart's legend: each unit's name beside the colour of its line.
// Entries wrap into rows across the page's width; beyond a few rows the
// legend scrolls, so many units leave the plot its room.
class HistoryLegend : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int VisibleRows = 3;

    struct Entry
    {
        QString name;
        QColor colour;
    };

    explicit HistoryLegend(QWidget* parent = nullptr);

    void setEntries(const QList<Entry>& entries);
    QColor colourAt(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowsNeeded(int width) const;

    QSize m_cell;
    int m_shownRows = 0;
};
