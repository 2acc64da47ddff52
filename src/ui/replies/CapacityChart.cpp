#include "CapacityChart.h"

#include "core/records/ChargePercent.h"
#include "core/storage/ReadingStore.h"
#include "ui/storage/ReadingTableModel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>

CapacityChart::CapacityChart(QWidget* parent) : QWidget(parent)
{
    // The frame's picture covers every pixel: nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Battery Status chart"));
}

CapacityChart::~CapacityChart() = default;

QSize CapacityChart::sizeHint() const
{
    return {640, 420};
}

QSize CapacityChart::minimumSizeHint() const
{
    return {200, 150};
}

void CapacityChart::bindTo(ReadingTableModel* table)
{
    if (table == m_table)
        return;
    disconnect(m_resetConnection);
    m_table = table;
    if (table)
        m_resetConnection = connect(table, &QAbstractItemModel::modelReset, this, &CapacityChart::rebuild);
    rebuild();
}

bool CapacityChart::readPercentage(const QString& text, double* value)
{
    const std::optional<double> percent = ChargePercent::parse(text);
    const bool bar = percent && ChargePercent::inRange(*percent);
    *value = bar ? *percent : 0.0;
    return bar;
}

void CapacityChart::rebuild()
{
    if (m_stale)
        return;
    m_stale = true;
    QMetaObject::invokeMethod(
        this, [this] { ensureBuilt(); }, Qt::QueuedConnection);
}

void CapacityChart::ensureBuilt() const
{
    if (m_stale)
        const_cast<CapacityChart*>(this)->build();
}

const QList<qreal>& CapacityChart::ahValues() const
{
    ensureBuilt();
    return m_ah;
}

const QList<qreal>& CapacityChart::whValues() const
{
    ensureBuilt();
    return m_wh;
}

QStringList CapacityChart::labels() const
{
    ensureBuilt();
    return m_labels;
}

QStringList CapacityChart::categories() const
{
    ensureBuilt();
    return m_content.categories;
}

QStringList CapacityChart::legend() const
{
    ensureBuilt();
    return m_content.whShown ? QStringList{QStringLiteral("AH %"), QStringLiteral("WH %")}
                             : QStringList{QStringLiteral("AH %")};
}

QString CapacityChart::axisTitle() const
{
    ensureBuilt();
    return m_content.axisTitle;
}

bool CapacityChart::dense() const
{
    ensureBuilt();
    return m_content.dense;
}

const QStringList& CapacityChart::unreadableUnits() const
{
    ensureBuilt();
    return m_unreadable;
}

void CapacityChart::build()
{
    m_stale = false;
    QList<qreal> ah;
    QList<qreal> wh;
    QStringList labels;
    bool anyWh = false;
    CapacityChartFrame::Content content;
    m_unreadable.clear();
    if (m_table && m_table->store().isOpen()) {
        const int total = m_table->rowCount();
        const int rows = std::min(total, MaxBars);
        // A store that reads on demand does not know its total without counting the table.
        const bool more = m_table->canFetchMore(QModelIndex());
        content.axisTitle = more           ? QStringLiteral("first %1 readings").arg(rows)
                            : total > rows ? QStringLiteral("first %1 of %2 readings").arg(rows).arg(total)
                            : rows > MaxLabelledBars ? QStringLiteral("%1 readings").arg(rows)
                                                     : QString();
        ah.reserve(rows);
        wh.reserve(rows);
        labels.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const ModuleReading& reading = m_table->at(row).reading;
            double a = 0;
            double w = 0;
            // Tables without a WH column leave it empty: no bar, nothing wrong.
            const bool hasWh = !reading.chargeWhText.trimmed().isEmpty();
            anyWh = anyWh || hasWh;
            const bool okA = readPercentage(reading.chargeText, &a);
            const bool okW = !hasWh || readPercentage(reading.chargeWhText, &w);
            if (!okA || !okW)
                m_unreadable.append(reading.moduleText);
            ah.append(a);
            wh.append(w);
            labels.append(reading.moduleText);
        }
    }
    if (!anyWh)
        wh.clear();
    content.groups = int(labels.size());
    content.dense = labels.size() > MaxLabelledBars;
    content.whShown = anyWh;
    if (!content.dense) {
        // Names under the bars must tell the places apart; a unit read twice gets a position mark.
        QHash<QString, int> seen;
        for (const QString& unit : std::as_const(labels)) {
            const int repeat = seen[unit]++;
            content.categories.append(repeat == 0 ? unit : unit + QString(repeat, QChar(0x200B)));
        }
    }
    // A reply that changes nothing the chart shows paints nothing.
    if (ah == m_ah && wh == m_wh && labels == m_labels && content == m_content)
        return;
    m_ah = std::move(ah);
    m_wh = std::move(wh);
    m_labels = std::move(labels);
    m_content = std::move(content);
    update();
}

void CapacityChart::changeEvent(QEvent* event)
{
    // The frame notices a new font itself; the value labels are kept by text alone.
    if (event->type() == QEvent::FontChange)
        m_valueLabels.clear();
    QWidget::changeEvent(event);
}

void CapacityChart::paintEvent(QPaintEvent*)
{
    ensureBuilt();
    QPainter painter(this);
    // Until the first reply there are no bars to redraw over the frame: the
    // window's first paint draws it once, with no picture to make and keep.
    if (m_ah.isEmpty()) {
        m_frame.paint(painter, size(), font(), m_content);
        return;
    }
    painter.drawPixmap(0, 0, m_frame.picture(size(), devicePixelRatioF(), font(), m_content));
    paintBars(painter, m_frame.geometry());
}

void CapacityChart::paintBars(QPainter& painter, const CapacityChartFrame::Geometry& geometry)
{
    const QRectF& plot = geometry.plot;
    if (plot.width() < 4 || plot.height() < 4 || m_ah.isEmpty())
        return;
    const bool withWh = !m_wh.isEmpty();
    const qreal share = m_content.dense ? 0.9 : 0.5; // of a unit's place, for its bars together
    const qreal barWidth = geometry.groupWidth * share / (withWh ? 2 : 1);
    const qreal bottom = std::round(plot.bottom());
    // Whole pixels: neighbouring bars neither overlap nor blur.
    const auto bar = [&](qreal x, qreal value) {
        const int left = int(std::round(x));
        const int right = std::max(left + 1, int(std::round(x + barWidth)));
        const int top = int(std::round(bottom - plot.height() * std::clamp<qreal>(value, 0, 100) / 100.0));
        return QRect(QPoint(left, top), QPoint(right - 1, int(bottom) - 1));
    };
    painter.setClipRect(plot);
    for (qsizetype group = 0; group < m_ah.size(); ++group) {
        const qreal x = plot.left() + geometry.groupWidth * (qreal(group) + (1 - share) / 2);
        painter.fillRect(bar(x, m_ah[group]), CapacityChartFrame::AhColour);
        if (withWh)
            painter.fillRect(bar(x + barWidth, m_wh[group]), CapacityChartFrame::WhColour);
    }
    if (m_content.dense)
        return;
    // Values upright inside the top of their bars; a bar too short for its
    // value has it just above.
    const auto valueOnBar = [&](const QRect& rect, qreal value) {
        const QPixmap& label = valueLabel(value);
        const QSizeF size = label.deviceIndependentSize();
        qreal y = rect.top() + 3;
        if (y + size.height() > bottom)
            y = rect.top() - 2 - size.height();
        painter.drawPixmap(QPointF(std::round(rect.center().x() + 0.5 - size.width() / 2), std::round(y)),
                           label);
    };
    for (qsizetype group = 0; group < m_ah.size(); ++group) {
        const qreal x = plot.left() + geometry.groupWidth * (qreal(group) + (1 - share) / 2);
        valueOnBar(bar(x, m_ah[group]), m_ah[group]);
        if (withWh)
            valueOnBar(bar(x + barWidth, m_wh[group]), m_wh[group]);
    }
}

const QPixmap& CapacityChart::valueLabel(qreal value)
{
    const QString text = QString::number(value);
    auto found = m_valueLabels.constFind(text);
    if (found != m_valueLabels.constEnd())
        return *found;
    // Values are percentages: a hundred or so texts at most, unless the
    // device sends fractions; then the oldest are not worth keeping apart.
    if (m_valueLabels.size() > 400)
        m_valueLabels.clear();
    const QFontMetrics metrics(font());
    const qreal ratio = devicePixelRatioF();
    const QSize size(metrics.horizontalAdvance(text) + 2, metrics.height());
    QImage flat(size * ratio, QImage::Format_ARGB32_Premultiplied);
    flat.setDevicePixelRatio(ratio);
    flat.fill(Qt::transparent);
    {
        QPainter painter(&flat);
        painter.setFont(font());
        painter.setPen(CapacityChartFrame::ValueLabelColour);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    }
    QPixmap upright = QPixmap::fromImage(flat.transformed(QTransform().rotate(-90)));
    upright.setDevicePixelRatio(ratio);
    return *m_valueLabels.insert(text, upright);
}
