#include "ChartHistoryPlot.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QValueAxis>

ChartHistoryPlot::ChartHistoryPlot(QWidget* parent)
{
    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    // The chart's own legend has no room for names beside many units; the
    // page's sits below the plot and wraps.
    chart->legend()->hide();
    chart->addAxis(new QDateTimeAxis, Qt::AlignBottom);
    chart->addAxis(new QValueAxis, Qt::AlignLeft);
    // Made with its chart: setChart() would drop a default one without deleting it.
    m_view = new QChartView(chart, parent);
    // Plain lines: with a point per pixel column they look the same and draw
    // several times faster.
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setObjectName(QStringLiteral("HistoryChart"));
    m_view->setAccessibleName(QStringLiteral("History chart"));
}

QWidget* ChartHistoryPlot::widget() const
{
    return m_view;
}

void ChartHistoryPlot::show(const HistoryPlotContent& content)
{
    QChart* chart = m_view->chart();
    // Removes and deletes the old series but leaves the axes, which are used again below.
    chart->removeAllSeries();
    chart->setTitle(content.title);
    // The casts rely on the constructor having added exactly one axis per direction, of these
    // types.
    auto* time = static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).constFirst());
    auto* values = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
    values->setRange(content.lowest, content.highest);
    values->setLabelFormat(content.valueFormat);
    values->setTitleText(content.valueTitle);
    time->setRange(QDateTime::fromMSecsSinceEpoch(content.fromMs),
                   QDateTime::fromMSecsSinceEpoch(content.toMs));
    time->setFormat(content.timeFormat);
    for (const HistoryPlotContent::Line& line : content.lines) {
        auto* series = new QLineSeries;
        series->setName(line.name);
        series->setColor(line.colour);
        series->replace(line.points);
        series->setPointsVisible(line.marked);
        // The series must belong to the chart before an axis can be attached; without the axes its
        // points would not follow the ranges set above.
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(values);
    }
}

int ChartHistoryPlot::plotWidth() const
{
    // The plot area without axes and title, fractions cut off.
    return int(m_view->chart()->plotArea().width());
}
