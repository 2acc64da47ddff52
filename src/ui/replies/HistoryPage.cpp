#include "HistoryPage.h"

#include "ground/AppError.h"
#include "ground/Environment.h"
#include "HistoryLegend.h"
#include "ui/widgets/ValueLabel.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <exception>

namespace {
// Fewer points than this are drawn with markers, so a lone reading shows.
constexpr int MarkedPoints = 40;
// Resizing or a burst of replies asks for one query, not one per step.
constexpr int SettleMs = 150;

QString unitCaption(const QString& unit)
{
    return QStringLiteral("Unit %1").arg(unit);
}

// The colour of the n-th unit of a range: hues a golden angle apart, in two
// shades, so neighbours differ however many units there are, and a unit keeps
// its colour when it is charted alone.
QColor unitColour(int n)
{
    const int hue = int(std::fmod(n * 137.508, 360.0));
    return QColor::fromHsv(hue, 220, (n / 2) % 2 == 0 ? 200 : 140);
}
} // namespace

HistoryPage::HistoryPage(Source source, const Environment& environment, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_environment(environment), m_range(new QComboBox(this)),
      m_unit(new QComboBox(this)),
      m_status(new ValueLabel(QStringLiteral("History status"), QString(), this)),
      m_view(new QChartView(this)), m_legend(new HistoryLegend(this))
{
    setObjectName(QStringLiteral("HistoryPage"));
    m_range->setObjectName(QStringLiteral("HistoryRangeCB"));
    m_range->setAccessibleName(QStringLiteral("History range"));
    m_range->addItem(QStringLiteral("Last hour"), int(HistoryRange::LastHour));
    m_range->addItem(QStringLiteral("Last day"), int(HistoryRange::LastDay));
    m_range->addItem(QStringLiteral("Last week"), int(HistoryRange::LastWeek));
    m_range->addItem(QStringLiteral("All"), int(HistoryRange::All));
    m_range->setCurrentIndex(1);
    m_unit->setObjectName(QStringLiteral("HistoryUnitCB"));
    m_unit->setAccessibleName(QStringLiteral("History unit"));
    m_unit->addItem(QStringLiteral("All units"));
    m_unit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_status->setObjectName(QStringLiteral("HistoryStatusLabel"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Charge over time"));
    chart->setBackgroundRoundness(0);
    // The chart's own legend has no room for names beside many units; ours
    // sits below the plot and wraps.
    chart->legend()->hide();
    auto* time = new QDateTimeAxis;
    auto* charge = new QValueAxis;
    charge->setRange(0, 100);
    charge->setLabelFormat(QStringLiteral("%d"));
    charge->setTitleText(QStringLiteral("AH %"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(charge, Qt::AlignLeft);
    m_view->setChart(chart);
    // Plain lines: with a point per pixel column they look the same and draw
    // several times faster.
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setObjectName(QStringLiteral("HistoryChart"));
    m_view->setAccessibleName(QStringLiteral("History chart"));
    // Labelled as they will be, so the plot has its final width before the first query.
    showSpan(HistoryWindow::ending(m_environment.now(), HistoryRange::LastDay, 1));

    auto* bar = new QHBoxLayout;
    auto* rangeLabel = new QLabel(QStringLiteral("Range"), this);
    rangeLabel->setBuddy(m_range);
    auto* unitLabel = new QLabel(QStringLiteral("Unit"), this);
    unitLabel->setBuddy(m_unit);
    bar->addWidget(rangeLabel);
    bar->addWidget(m_range);
    bar->addSpacing(12);
    bar->addWidget(unitLabel);
    bar->addWidget(m_unit);
    bar->addSpacing(12);
    bar->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_legend);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(SettleMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &HistoryPage::refresh);
    connect(m_range, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    connect(m_unit, &QComboBox::currentIndexChanged, this, &HistoryPage::draw);
}

int HistoryPage::plotColumns() const
{
    const int plot = int(m_view->chart()->plotArea().width());
    // Before the first layout the plot has no size yet: the view's width less the axes.
    return std::max(1, plot > 10 ? plot : m_view->width() - 80);
}

void HistoryPage::refresh()
{
    m_refreshTimer.stop();
    // A failure is shown on the page: opening a tab is no reason for a message box.
    m_result = HistoryResult();
    m_error.clear();
    try {
        if (ReadingHistory* source = m_source())
            m_result = source->query(HistoryRange(m_range->currentData().toInt()), m_environment.now(),
                                     plotColumns());
    } catch (const AppError& error) {
        m_error = error.text();
    } catch (const std::exception& error) {
        m_error = QString::fromLocal8Bit(error.what());
    }
    fillUnits();
    draw();
    emit refreshed();
}

void HistoryPage::fillUnits()
{
    const QString chosen = m_unit->currentIndex() > 0 ? m_unit->currentData().toString() : QString();
    QSignalBlocker quiet(m_unit);
    while (m_unit->count() > 1)
        m_unit->removeItem(1);
    for (const UnitHistory& unit : m_result.units)
        m_unit->addItem(unitCaption(unit.unit), unit.unit);
    const int again = chosen.isEmpty() ? 0 : m_unit->findData(chosen);
    if (again > 0) {
        m_unit->setCurrentIndex(again);
    } else {
        m_unit->setCurrentIndex(0);
        // The unit chosen before has no readings in this range; keep it in the list.
        if (!chosen.isEmpty()) {
            m_unit->addItem(unitCaption(chosen), chosen);
            m_unit->setCurrentIndex(m_unit->count() - 1);
        }
    }
}

void HistoryPage::draw()
{
    QChart* chart = m_view->chart();
    chart->removeAllSeries();
    const QString only = m_unit->currentIndex() > 0 ? m_unit->currentData().toString() : QString();
    auto* time = static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).constFirst());
    QAbstractAxis* charge = chart->axes(Qt::Vertical).constFirst();
    int points = 0;
    QList<HistoryLegend::Entry> legend;
    for (int n = 0; n < m_result.units.size(); ++n) {
        const UnitHistory& unit = m_result.units[n];
        if (!only.isEmpty() && unit.unit != only)
            continue;
        auto* series = new QLineSeries;
        series->setName(unitCaption(unit.unit));
        series->setColor(unitColour(n));
        legend.append({series->name(), series->color()});
        series->replace(unit.points);
        series->setPointsVisible(unit.points.size() < MarkedPoints);
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(charge);
        points += unit.points.size();
    }
    m_legend->setEntries(legend);
    showSpan(m_result.window);
    if (!m_error.isEmpty())
        m_status->setText(m_error);
    else
        m_status->setText(points == 0 ? QStringLiteral("No readings in this range") : QString());
}

void HistoryPage::showSpan(const HistoryWindow& window)
{
    auto* time = static_cast<QDateTimeAxis*>(m_view->chart()->axes(Qt::Horizontal).constFirst());
    time->setRange(HistoryWindow::fromWallMs(window.fromMs), HistoryWindow::fromWallMs(window.toMs));
    const QLocale locale;
    const bool longSpan = window.toMs - window.fromMs > HistoryWindow::spanOf(HistoryRange::LastDay);
    time->setFormat(longSpan ? locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                   locale.timeFormat(QLocale::ShortFormat)
                             : locale.timeFormat(QLocale::ShortFormat));
}

void HistoryPage::readingsAdded()
{
    if (isVisible())
        m_refreshTimer.start();
}

void HistoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_refreshTimer.start();
}

void HistoryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    readingsAdded(); // a new width, a new number of columns
}
