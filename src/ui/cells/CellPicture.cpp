/*
 * Turns the last sweep into bar geometry and paints it. drawing() takes the values from bars(),
 * picks the scale and places the bars in a Drawing. sweepChanged() compares a new Drawing with
 * m_shown to limit the repaint, then keeps the new one; paintEvent() paints from m_shown while its
 * size and threshold still hold and works out a fresh one otherwise. The public geometry getters
 * go through drawing() too, so they follow the sweep and the size at the moment of the call.
 */
#include "CellPicture.h"

#include "core/cells/LastCellSweep.h"

#include <QPaintEvent>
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
    // It fills all it paints: what lies beneath is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&sweep, &LastCellSweep::changed, this, &CellPicture::sweepChanged);
    connect(&sweep, &LastCellSweep::cleared, this, &CellPicture::sweepChanged);
}

void CellPicture::sweepChanged()
{
    Drawing next = drawing();
    // Without an earlier drawing, or with another layout, the whole widget is repainted. An empty
    // region means that nothing moved, and update() with it paints nothing. m_shown is replaced
    // last because the comparison needs the old one.
    const std::optional<QRegion> region = m_shown ? changes(*m_shown, next) : std::nullopt;
    if (region)
        update(*region);
    else
        update();
    m_shown = std::move(next);
}

std::optional<QRegion> CellPicture::changes(const Drawing& from, const Drawing& to)
{
    // Another size, threshold, scale or number of bars shifts more than single bars, the threshold
    // lines for one, so a partial repaint would leave old pixels beside new ones.
    if (from.size != to.size || from.spreadMv != to.spreadMv || from.scaleMv != to.scaleMv ||
        from.bars.size() != to.bars.size())
        return std::nullopt;
    QRegion region;
    for (qsizetype i = 0; i < to.bars.size(); ++i) {
        const Bar& was = from.bars[i];
        const Bar& is = to.bars[i];
        if (was.module != is.module || was.cell != is.cell)
            return std::nullopt; // other modules or cells: other names, other places
        if (was == is && from.rects[i] == to.rects[i])
            continue;
        // The bar's column, with room for its balancing mark on either side.
        const QRectF both = from.rects[i].united(to.rects[i]);
        // A left edge of 100.4 and a width of 8.2 give x = 100 - 5 = 95 and a width of 9 + 11 =
        // 20, so columns 95 to 114 are repainted. The full height covers the bar and its mark
        // wherever they were.
        region += QRect(int(std::floor(both.left())) - 5, 0, int(std::ceil(both.width())) + 11, to.size.height());
    }
    return region;
}

void CellPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_shown = drawing(); // Qt paints it whole at its new size
}

// Cells of 3300, 3310 and 3290 mV have a mean of 3300, so their deviations are 0, 10 and -10 and
// the third is the weakest. Of equally low cells min_element gives the first, and a module with a
// single cell has no weakest. Modules without cells are skipped, which also keeps the mean from
// dividing by zero.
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
    d.size = size();
    d.spreadMv = spreadThreshold();
    // Sets the scale together with the threshold: a threshold of 40 and a largest deviation of 30
    // give the greatest of 25, 33 and 5, so 33 mV. The 5 keeps yOf() from dividing by zero when
    // the cells are equal and the threshold is 0.
    int largest = 0;
    int modules = 0;
    for (qsizetype i = 0; i < d.bars.size(); ++i) {
        largest = std::max(largest, std::abs(d.bars[i].deviationMv));
        modules += i == 0 || d.bars[i].module != d.bars[i - 1].module ? 1 : 0;
    }
    // The threshold band keeps its place a little inside the area.
    d.scaleMv = std::max({1.25 * d.spreadMv / 2.0, 1.1 * largest, 5.0});
    d.top = TopMargin;
    // At a height of 150 this is (150 - 6 - 18) / 2 = 63, which puts the mean at y = 69. The lower
    // limit keeps it positive in a widget lower than its margins.
    d.half = std::max(1.0, height() - TopMargin - BottomMargin) / 2.0;
    const double left = LeftMargin;
    const double width = std::max(1.0, this->width() - LeftMargin - RightMargin);
    // Two modules of 16 cells take 32 + 1.5 = 33.5 slots: gaps lie between modules, so none is
    // counted after the last.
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
        // For a cell below the mean y1 is the larger y; min and max keep the rectangle's height
        // positive either way.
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

// value() gives an empty rectangle for an index out of range.
QRectF CellPicture::barRect(int index) const
{
    return drawing().rects.value(index);
}

void CellPicture::paintEvent(QPaintEvent* event)
{
    // Only what meets the exposed area is drawn: the rest stays as it was.
    const QRect exposed = event->rect();
    QPainter p(this);
    // With WA_OpaquePaintEvent Qt does not clear the background, so old bars would stay without
    // this fill. It comes before the return for no bars, so that an emptied sweep leaves a blank
    // area.
    p.fillRect(exposed, palette().base());
    // What the last change worked out, unless the threshold moved since.
    const Drawing d = m_shown && m_shown->size == size() && m_shown->spreadMv == spreadThreshold() ? *m_shown
                                                                                                  : drawing();
    const QList<Bar>& all = d.bars;
    if (all.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int spread = d.spreadMv;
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
        const QRectF label(0, above - metrics.height() / 2.0, LeftMargin - 4, metrics.height());
        if (label.intersects(exposed))
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u00B1%1 mV").arg(spread / 2.0));
    }
    const QRectF meanLabel(0, mean - metrics.height() / 2.0, LeftMargin - 4, metrics.height());
    if (meanLabel.intersects(exposed))
        p.drawText(meanLabel, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("mean"));

    // The bars, each module's name under its group.
    qsizetype groupStart = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Bar& bar = all[i];
        const QRectF& r = d.rects[i];
        // With the balancing mark's room above and below.
        const bool shown = r.adjusted(-5, -11, 5, 11).intersects(exposed);
        if (shown)
            p.fillRect(r, bar.weakest ? WeakestColour : BarColour);
        if (shown && bar.balancing) {
            // The triangle's tip points at the bar's far end from 2 pixels away, with its base
            // further out. A deviation of 0 counts as upward, as it does in drawing().
            const double tipY = bar.deviationMv < 0 ? r.bottom() + 2 : r.top() - 2;
            const double size = std::clamp(r.width(), 4.0, 8.0);
            QPainterPath mark;
            mark.moveTo(r.center().x(), tipY);
            mark.lineTo(r.center().x() - size / 2, tipY + (bar.deviationMv < 0 ? size : -size));
            mark.lineTo(r.center().x() + size / 2, tipY + (bar.deviationMv < 0 ? size : -size));
            mark.closeSubpath();
            p.fillPath(mark, BalancingColour);
        }
        // Worked out for bars outside the exposed area too: groupStart must move on at each
        // module's end, or the next name would start under the wrong bar.
        const bool last = i + 1 == all.size() || all[i + 1].module != bar.module;
        if (last) {
            const QRectF& first = d.rects[groupStart];
            // Runs from the module's first bar to its last and on into the gap; a longer name is
            // elided, so it keeps clear of the next module.
            const QRectF place(first.left(), height() - BottomMargin, r.right() - first.left() + d.gap,
                               BottomMargin);
            if (place.intersects(exposed)) {
                const QString name = bar.module == CellReading::WholeString
                                         ? QStringLiteral("string, %1 cells").arg(i - groupStart + 1)
                                         : QStringLiteral("module %1").arg(bar.module);
                p.setPen(palette().color(QPalette::Text));
                p.drawText(place, Qt::AlignLeft | Qt::AlignVCenter,
                           metrics.elidedText(name, Qt::ElideRight, int(place.width())));
            }
            groupStart = i + 1;
        }
    }
}
