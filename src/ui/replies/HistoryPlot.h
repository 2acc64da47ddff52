#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <memory>

class QWidget;

// What the History page's plot shows: lines over a span of time against one
// value axis. Times are milliseconds since the epoch, as the time axis counts.
struct HistoryPlotContent
{
    struct Line
    {
        QString name;
        QColor colour;
        QList<QPointF> points; // x: the time, y: the value
        bool marked = false;   // each point drawn, so that a lone reading shows
    };

    QString title;
    QString valueTitle;
    QString valueFormat; // printf-style, for the value axis' labels
    double lowest = 0;
    double highest = 100;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    QString timeFormat;
    QList<Line> lines;
};

// The plot of the History page. The chart library that draws it is large, so
// the program loads it from a module of its own when the page is first shown.
class HistoryPlot
{
public:
    virtual ~HistoryPlot() = default;

    // Throws AppError when the plot's module cannot be loaded.
    static std::unique_ptr<HistoryPlot> make(QWidget* parent);

    // A child of the parent it was made with, which deletes it.
    virtual QWidget* widget() const = 0;
    virtual void show(const HistoryPlotContent& content) = 0;
    // The plot area's width in pixels, without the axes; 0 before it is laid out.
    virtual int plotWidth() const = 0;
};
