#include "CapacityChart.h"

#include "core/storage/ReadingStore.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsLayout>
#include <QHash>
#include <QLegend>
#include <QLocale>
#include <QValueAxis>

CapacityChart::CapacityChart(QWidget* parent)
    : QChartView(parent), m_series(new QBarSeries), m_ah(new QBarSet(QStringLiteral("AH %"))),
      m_wh(new QBarSet(QStringLiteral("WH %"))), m_categories(new QBarCategoryAxis),
      m_positions(new QValueAxis), m_values(new QValueAxis)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Battery Status"));
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    chart->setTitleFont(titleFont);
    chart->setTitleBrush(QColor(28, 107, 138));
    chart->setDropShadowEnabled(false);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    m_ah->setColor(QColor(32, 159, 223));
    m_ah->setLabelColor(QColor(20, 40, 50));
    m_wh->setColor(QColor(72, 135, 153));
    m_wh->setLabelColor(QColor(20, 40, 50));
    m_series->append(m_ah);
    m_series->append(m_wh);
    m_series->setLabelsVisible(true);
    m_series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    m_series->setLabelsFormat(QStringLiteral("@value"));
    m_series->setLabelsAngle(-90); // side by side bars are narrow; upright numbers would overlap
    chart->addSeries(m_series);

    // No numbers under the bars; a blank label keeps the axis tall enough for its title.
    m_positions->setLabelFormat(QStringLiteral(" "));
    m_positions->setGridLineVisible(false);
    m_positions->setTickCount(2);
    m_values->setRange(0, 100);
    m_values->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);

    // The legend floats at the top left and leaves the plot area its full size.
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignTop);
    QFont legendFont = legend->font();
    legendFont.setPixelSize(13);
    legend->setFont(legendFont);
    legend->detachFromChart();
    legend->setContentsMargins(2, 0, 2, 0);
    legend->setGeometry(QRectF(22, 5, 190, 26));

    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setAccessibleName(QStringLiteral("Battery Status chart"));
}

CapacityChart::~CapacityChart()
{
    // A WH set taken out of the series, and the axis not in use, are ours again.
    if (!m_series->barSets().contains(m_wh))
        delete m_wh;
    if (m_dense)
        delete m_categories;
    else
        delete m_positions;
}

void CapacityChart::bindTo(ReadingStore* store)
{
    if (store == m_store)
        return;
    disconnect(m_resetConnection);
    m_store = store;
    if (store)
        m_resetConnection = connect(store, &QAbstractItemModel::modelReset, this, &CapacityChart::rebuild);
    rebuild();
}

bool CapacityChart::readPercent(const QString& text, double* value)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        v = QLocale::c().toDouble(text.trimmed(), &ok);
    *value = ok ? v : 0.0;
    return ok;
}

bool CapacityChart::readPercentage(const QString& text, double* value)
{
    if (readPercent(text, value) && *value >= 0 && *value <= 100)
        return true;
    *value = 0;
    return false;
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

void CapacityChart::paintEvent(QPaintEvent* event)
{
    ensureBuilt();
    QChartView::paintEvent(event);
}

QBarSet* CapacityChart::ahSet() const
{
    ensureBuilt();
    return m_ah;
}

QBarSet* CapacityChart::whSet() const
{
    ensureBuilt();
    return m_wh;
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
    QString title;
    m_unreadable.clear();
    if (m_store && m_store->isOpen()) {
        const int total = m_store->rowCount();
        const int rows = std::min(total, MaxBars);
        // A store that reads on demand does not know its total without counting the table.
        const bool more = m_store->canFetchMore(QModelIndex());
        title = more                     ? QStringLiteral("first %1 readings").arg(rows)
                : total > rows           ? QStringLiteral("first %1 of %2 readings").arg(rows).arg(total)
                : rows > MaxLabelledBars ? QStringLiteral("%1 readings").arg(rows)
                                         : QString();
        ah.reserve(rows);
        wh.reserve(rows);
        labels.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const UnitRecord& reading = m_store->at(row).reading;
            double a = 0;
            double w = 0;
            const QString& whText = reading.coulombWh;
            // Tables without a WH column leave it empty: no bar, nothing wrong.
            const bool hasWh = !whText.trimmed().isEmpty();
            anyWh = anyWh || hasWh;
            const bool okA = readPercentage(reading.coulomb, &a);
            const bool okW = !hasWh || readPercentage(whText, &w);
            const QString& unit = reading.unit;
            if (!okA || !okW)
                m_unreadable.append(unit);
            ah.append(a);
            wh.append(w);
            labels.append(unit);
        }
    }
    if (!anyWh)
        wh.clear();
    const bool whShown = m_series->barSets().contains(m_wh);
    if (anyWh && !whShown)
        m_series->append(m_wh);
    else if (!anyWh && whShown)
        m_series->take(m_wh);
    setDense(labels.size() > MaxLabelledBars);
    if (m_dense) {
        m_positions->setRange(-0.5, std::max<qsizetype>(labels.size(), 1) - 0.5);
        m_positions->setTitleText(title);
    } else {
        // Category names must be unique; a unit read twice gets a position mark.
        QStringList categories;
        QHash<QString, int> seen;
        for (const QString& unit : labels) {
            const int repeat = seen[unit]++;
            categories.append(repeat == 0 ? unit : unit + QString(repeat, QChar(0x200B)));
        }
        if (m_categories->categories() != categories)
            m_categories->setCategories(categories);
        m_categories->setTitleText(title);
    }
    m_labels = labels;
    // Each changed value makes the series lay out all its bars again, so a
    // reply that moves every bar (new readings on top of a database table)
    // replaces the values at once; a few changes are made in place.
    const auto update = [](QBarSet* set, const QList<qreal>& values) {
        const qsizetype common = std::min<qsizetype>(set->count(), values.size());
        qsizetype changed = 0;
        for (qsizetype i = 0; i < common; ++i)
            changed += set->at(i) != values[i] ? 1 : 0;
        if (changed > 4) {
            set->remove(0, set->count());
            set->append(values);
            return;
        }
        if (set->count() > values.size())
            set->remove(values.size(), set->count() - values.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (set->at(i) != values[i])
                set->replace(i, values[i]);
        }
        if (set->count() < values.size())
            set->append(values.mid(set->count()));
    };
    update(m_ah, ah);
    update(m_wh, wh);
}

void CapacityChart::setDense(bool dense)
{
    if (dense == m_dense)
        return;
    m_dense = dense;
    QAbstractAxis* from = dense ? static_cast<QAbstractAxis*>(m_categories) : m_positions;
    QAbstractAxis* to = dense ? static_cast<QAbstractAxis*>(m_positions) : m_categories;
    m_series->detachAxis(from);
    chart()->removeAxis(from);
    if (dense)
        m_categories->clear();
    chart()->addAxis(to, Qt::AlignBottom);
    m_series->attachAxis(to);
    m_series->setLabelsVisible(!dense);
    m_series->setBarWidth(dense ? 0.9 : 0.5);
    // Bars a few pixels wide are sharper on whole pixels, and cheaper to draw.
    setRenderHint(QPainter::Antialiasing, !dense);
}

bool CapacityChart::dense() const
{
    ensureBuilt();
    return m_dense;
}

QStringList CapacityChart::labels() const
{
    ensureBuilt();
    return m_labels;
}
