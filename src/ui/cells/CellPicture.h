#pragma once

#include <QList>
#include <QRectF>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

class LastCellSweep;

// The cells of the last sweep as bars around each module's mean voltage,
// the modules side by side: a bar up for a cell above its module's mean,
// down for one below, the weakest cell of each module in red, balancing
// cells marked with a triangle, and the spread threshold drawn as a band of
// half the threshold either side of the mean, so a drifting cell is seen
// before it is read. Drawn only when shown; a module read again repaints
// only the bars that moved, while the scale and the layout stay.
class CellPicture : public QWidget
{
    Q_OBJECT
public:
    struct Bar
    {
        int module = 0;
        int cell = 0;
        int deviationMv = 0; // from its module's mean, rounded
        bool weakest = false;
        bool balancing = false;
        bool operator==(const Bar&) const = default;
    };

    explicit CellPicture(const LastCellSweep& sweep, QWidget* parent = nullptr);

    // The spread threshold in mV, asked at each drawing.
    void setSpreadThreshold(std::function<int()> millivolts) { m_spreadMv = std::move(millivolts); }
    int spreadThreshold() const { return m_spreadMv ? m_spreadMv() : 0; }

    QSize sizeHint() const override { return {640, 150}; }
    QSize minimumSizeHint() const override { return {240, 110}; }

    // What the picture shows, module by module, in the tables' order.
    QList<Bar> bars() const;
    // The millivolts from the mean to the top (and bottom) of the bars' area:
    // room for the largest deviation and the threshold band.
    double scaleMv() const;
    // Where bar `index` of bars() is drawn at the present size.
    QRectF barRect(int index) const;
    // The y of the mean, and of the threshold band's edges.
    double meanY() const;
    double thresholdY(bool above) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Everything one drawing needs, worked out once.
    struct Drawing
    {
        QList<Bar> bars;
        QList<QRectF> rects;
        QSize size;
        int spreadMv = 0;
        double scaleMv = 1;
        double top = 0;
        double half = 1; // the height from the mean to the area's edge
        double gap = 0;  // between modules
        double yOf(double deviationMv) const { return top + half - deviationMv / scaleMv * half; }
    };
    Drawing drawing() const;
    // What differs between two drawings of the same layout; nullopt when the layout differs.
    static std::optional<QRegion> changes(const Drawing& from, const Drawing& to);
    void sweepChanged();

    const LastCellSweep& m_sweep;
    std::function<int()> m_spreadMv;
    // What the picture shows once the updates asked for are painted.
    std::optional<Drawing> m_shown;
};
