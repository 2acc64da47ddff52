#include "CellPicture.h"

#include "core/cells/LastCellSweep.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double LeftMargin = 60; // the scale's labels
constexpr double RightMargin = 6;
constexpr double TopMargin = 6;
constexpr double BottomMargin = 18; // the modules' names
constexpr double ModuleGapSlots = 1.5;

const QColor BarColour(70, 104, 143);
const QColor WeakestColour(200, 40, 40);
const QColor BalancingColour(0, 150, 170);
const QColor ThresholdColour(230, 140, 0);
} // namespace

CellPicture::CellPicture(const LastCellSweep& sweep, QWidget* parent) : QWidget(parent), m_sweep(sweep)
{
    setObjectName(QStringLiteral("CellPicture"));
    setAccessibleName(QStringLiteral("Cell voltages around each module's mean"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(minimumSizeHint().height());
    connect(&sweep, &LastCellSweep::changed, this, qOverload<>(&QWidget::update));
    connect(&sweep, &LastCellSweep::cleared, this, qOverload<>(&QWidget::update));
}

QList<CellPicture::Bar> CellPicture::bars() const
{
    QList<Bar> bars;
    for (const int module : m_sweep.modules()) {
        const QList<CellReading> cells = m_sweep.cells(module);
        if (cells.isEmpty())
            continue;
        double sum = 0;
        for (const CellReading& cell : cells)
            sum += cell.voltageMv;
        const double mean = sum / double(cells.size());
        const auto weakest = std::min_element(cells.cbegin(), cells.cend(), [](const auto& a, const auto& b) {
            return a.voltageMv < b.voltageMv;
        });
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            bars.append({module, it->cell, int(std::lround(it->voltageMv - mean)),
                         it == weakest && cells.size() > 1, it->balancing.value_or(false)});
        }
    }
    return bars;
}

CellPicture::Drawing CellPicture::drawing() const
{
    Drawing d;
    d.bars = bars();
    int largest = 0;
    int modules = 0;
    for (qsizetype i = 0; i < d.bars.size(); ++i) {
        largest = std::max(largest, std::abs(d.bars[i].deviationMv));
        modules += i == 0 || d.bars[i].module != d.bars[i - 1].module ? 1 : 0;
    }
    // The threshold band keeps its place a little inside the area.
    d.scaleMv = std::max({1.25 * spreadThreshold() / 2.0, 1.1 * largest, 5.0});
    d.top = TopMargin;
    d.half = std::max(1.0, height() - TopMargin - BottomMargin) / 2.0;
    const double left = LeftMargin;
    const double width = std::max(1.0, this->width() - LeftMargin - RightMargin);
    const double slotCount = double(d.bars.size()) + ModuleGapSlots * std::max(0, modules - 1);
    const double slotWidth = slotCount > 0 ? width / slotCount : width;
    d.gap = ModuleGapSlots * slotWidth;
    const double barWidth = std::max(1.0, slotWidth * 0.75);
    const double y0 = d.yOf(0);
    double x = left;
    for (qsizetype i = 0; i < d.bars.size(); ++i) {
        if (i > 0 && d.bars[i].module != d.bars[i - 1].module)
            x += d.gap;
        double y1 = d.yOf(d.bars[i].deviationMv);
        if (std::abs(y1 - y0) < 1)
            y1 = y0 + (d.bars[i].deviationMv < 0 ? 1 : -1); // a cell on the mean still shows
        d.rects.append(QRectF(QPointF(x + (slotWidth - barWidth) / 2, std::min(y0, y1)),
                              QPointF(x + (slotWidth + barWidth) / 2, std::max(y0, y1))));
        x += slotWidth;
    }
    return d;
}

double CellPicture::scaleMv() const
{
    return drawing().scaleMv;
}

double CellPicture::meanY() const
{
    return drawing().yOf(0);
}

double CellPicture::thresholdY(bool above) const
{
    const double half = spreadThreshold() / 2.0;
    return drawing().yOf(above ? half : -half);
}

QRectF CellPicture::barRect(int index) const
{
    return drawing().rects.value(index);
}

void CellPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const Drawing d = drawing();
    const QList<Bar>& all = d.bars;
    if (all.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int spread = spreadThreshold();
    const double left = LeftMargin;
    const double right = width() - RightMargin;
    const double mean = d.yOf(0);

    // The scale: the mean, and the threshold band's edges.
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawLine(QPointF(left, mean), QPointF(right, mean));
    p.setPen(palette().color(QPalette::Text));
    if (spread > 0) {
        const double above = d.yOf(spread / 2.0);
        p.setPen(QPen(ThresholdColour, 1, Qt::DashLine));
        for (const double y : {above, d.yOf(-spread / 2.0)})
            p.drawLine(QPointF(left, y), QPointF(right, y));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(0, above - metrics.height() / 2.0, LeftMargin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u00B1%1 mV").arg(spread / 2.0));
    }
    p.drawText(QRectF(0, mean - metrics.height() / 2.0, LeftMargin - 4, metrics.height()),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("mean"));

    // The bars, each module's name under its group.
    qsizetype groupStart = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Bar& bar = all[i];
        const QRectF& r = d.rects[i];
        p.fillRect(r, bar.weakest ? WeakestColour : BarColour);
        if (bar.balancing) {
            const double tipY = bar.deviationMv < 0 ? r.bottom() + 2 : r.top() - 2;
            const double size = std::clamp(r.width(), 4.0, 8.0);
            QPainterPath mark;
            mark.moveTo(r.center().x(), tipY);
            mark.lineTo(r.center().x() - size / 2, tipY + (bar.deviationMv < 0 ? size : -size));
            mark.lineTo(r.center().x() + size / 2, tipY + (bar.deviationMv < 0 ? size : -size));
            mark.closeSubpath();
            p.fillPath(mark, BalancingColour);
        }
        const bool last = i + 1 == all.size() || all[i + 1].module != bar.module;
        if (last) {
            const QRectF& first = d.rects[groupStart];
            const QString name = bar.module == CellReading::WholeString
                                     ? QStringLiteral("string, %1 cells").arg(i - groupStart + 1)
                                     : QStringLiteral("module %1").arg(bar.module);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(QRectF(first.left(), height() - BottomMargin, r.right() - first.left() + d.gap,
                              BottomMargin),
                       Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(name, Qt::ElideRight,
                                                                            int(r.right() - first.left() + d.gap)));
            groupStart = i + 1;
        }
    }
}
