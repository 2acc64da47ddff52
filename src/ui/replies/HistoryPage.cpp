/*
 * Turns the choices in a row of boxes into one history query and draws the answer as lines with a
 * legend and a status text. refresh() is the centre: it sets m_result and m_error anew, lets
 * queryCells() or queryHealth() refill the module and cell boxes on the way, then has fillUnits()
 * and draw() show what was found. Picking a unit calls draw() alone, as m_result already holds the
 * points of the other units too. New readings, resizing and showing start a timer that ends in
 * refresh(). Code that refills a box during a refresh blocks its signals, because they lead back
 * to refresh() or draw().
 */
#include "HistoryPage.h"

#include "HistoryLegend.h"
#include "core/records/CellReading.h"
#include "ground/AppError.h"
#include "ground/Environment.h"
#include "ui/widgets/ValueLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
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

// WholeString is a marker among the module numbers, so it gets a word instead of a number.
QString moduleCaption(int module)
{
    return module == CellReading::WholeString ? QStringLiteral("String")
                                              : QStringLiteral("Module %1").arg(module);
}

QString healthModuleCaption(int module)
{
    return module == HealthHistory::SystemModule ? QStringLiteral("System") : QStringLiteral("Module %1").arg(module);
}

QString cellCaption(int cell)
{
    return QStringLiteral("Cell %1").arg(cell);
}

// The colour of the n-th unit of a range: hues a golden angle apart, in two
// shades, so neighbours differ however many units there are, and a unit keeps
// its colour when it is charted alone.
QColor unitColour(int n)
{
    // For n = 3 the angle is 412.524, which wraps to hue 52. The shade changes every two units: 0
    // and 1 are bright (200), 2 and 3 dark (140), 4 and 5 bright again.
    const int hue = int(std::fmod(n * 137.508, 360.0));
    return QColor::fromHsv(hue, 220, (n / 2) % 2 == 0 ? 200 : 140);
}
} // namespace

// The environment is kept by reference and asked for the time at each query, so it must outlive
// the page. No plot is made here: m_plot stays null until makePlot().
HistoryPage::HistoryPage(Source source, const Environment& environment, QWidget* parent)
    : QWidget(parent), m_source(std::move(source)), m_environment(environment), m_range(new QComboBox(this)),
      m_show(new QComboBox(this)), m_unit(new QComboBox(this)), m_module(new QComboBox(this)),
      m_cell(new QComboBox(this)), m_unitLabel(new QLabel(QStringLiteral("Unit"), this)),
      m_moduleLabel(new QLabel(QStringLiteral("Module"), this)),
      m_cellLabel(new QLabel(QStringLiteral("Cell"), this)),
      m_status(new ValueLabel(QStringLiteral("History status"), QString(), this)),
      m_layout(new QVBoxLayout(this)), m_legend(new HistoryLegend(this))
{
    setObjectName(QStringLiteral("HistoryPage"));
    m_range->setObjectName(QStringLiteral("HistoryRangeCB"));
    m_range->setAccessibleName(QStringLiteral("History range"));
    m_range->addItem(QStringLiteral("Last hour"), int(HistoryRange::LastHour));
    m_range->addItem(QStringLiteral("Last day"), int(HistoryRange::LastDay));
    m_range->addItem(QStringLiteral("Last week"), int(HistoryRange::LastWeek));
    m_range->addItem(QStringLiteral("All"), int(HistoryRange::All));
    // Starts on "Last day". The boxes get their first items and choice before the signals are
    // connected below, so none of this starts a query.
    m_range->setCurrentIndex(1);
    m_show->setObjectName(QStringLiteral("HistoryShowCB"));
    m_show->setAccessibleName(QStringLiteral("History of"));
    m_show->addItem(QStringLiteral("Charge"), int(Show::Charge));
    m_show->addItem(QStringLiteral("Cell spread"), int(Show::CellSpread));
    m_show->addItem(QStringLiteral("Cell voltage"), int(Show::CellVoltage));
    m_module->setObjectName(QStringLiteral("HistoryModuleCB"));
    m_module->setAccessibleName(QStringLiteral("History module"));
    m_cell->setObjectName(QStringLiteral("HistoryCellCB"));
    m_cell->setAccessibleName(QStringLiteral("History cell"));
    m_unit->setObjectName(QStringLiteral("HistoryUnitCB"));
    m_unit->setAccessibleName(QStringLiteral("History unit"));
    // Row 0 carries no data and stands for no filter. fillUnits() and draw() rely on it being
    // first: only an index above 0 is read as a chosen unit.
    m_unit->addItem(QStringLiteral("All units"));
    m_status->setObjectName(QStringLiteral("HistoryStatusLabel"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout;
    auto* rangeLabel = new QLabel(QStringLiteral("Range"), this);
    rangeLabel->setBuddy(m_range);
    auto* showLabel = new QLabel(QStringLiteral("Show"), this);
    showLabel->setBuddy(m_show);
    m_unitLabel->setBuddy(m_unit);
    m_moduleLabel->setBuddy(m_module);
    m_cellLabel->setBuddy(m_cell);
    bar->addWidget(showLabel);
    bar->addWidget(m_show);
    bar->addSpacing(12);
    bar->addWidget(rangeLabel);
    bar->addWidget(m_range);
    bar->addSpacing(12);
    bar->addWidget(m_unitLabel);
    bar->addWidget(m_unit);
    bar->addWidget(m_moduleLabel);
    bar->addWidget(m_module);
    bar->addWidget(m_cellLabel);
    bar->addWidget(m_cell);
    bar->addSpacing(12);
    bar->addWidget(m_status, 1);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->addLayout(bar);
    // The legend is second in the layout for now; makePlot() later inserts the plot at index 1 and
    // so pushes it below.
    m_layout->addWidget(m_legend);

    // Starting a running timer begins its wait again, so a burst of requests ends in one refresh
    // after the last of them.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(SettleMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &HistoryPage::refresh);
    connect(m_range, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    // The unit box is a filter on what was already queried, so it redraws without a new query,
    // unlike the other boxes.
    connect(m_unit, &QComboBox::currentIndexChanged, this, &HistoryPage::draw);
    connect(m_show, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    connect(m_module, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    connect(m_cell, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    showCellChoices();
}

// Reads the item's data, not its row, because offerHealth() adds and removes items.
HistoryPage::Show HistoryPage::showing() const
{
    return Show(m_show->currentData().toInt());
}

// The unit box belongs to the charge alone, the module box to everything else, and the cell box to
// the cell voltage alone. refresh() calls this after offerHealth(), which may change what is
// shown.
void HistoryPage::showCellChoices()
{
    const Show show = showing();
    m_unitLabel->setVisible(show == Show::Charge);
    m_unit->setVisible(show == Show::Charge);
    m_moduleLabel->setVisible(show != Show::Charge);
    m_module->setVisible(show != Show::Charge);
    m_cellLabel->setVisible(show == Show::CellVoltage);
    m_cell->setVisible(show == Show::CellVoltage);
}

// The choice is kept by number, not by row: with 3 chosen, a refill with 2 and 3 selects 3 in the
// second row, while a refill with 1 and 2 falls back to 1. An empty list leaves nothing selected
// and gives -1.
int HistoryPage::fillNumbers(QComboBox* box, const QList<int>& numbers,
                             const std::function<QString(int)>& caption)
{
    // Must be read before clear(), which loses it. It is invalid when the box had no selection,
    // and then the first number is taken.
    const QVariant chosen = box->currentData();
    // Without this, clearing and selecting would signal a change and start another refresh() from
    // inside the running one.
    QSignalBlocker quiet(box);
    box->clear();
    for (const int n : numbers)
        box->addItem(caption(n), n);
    const int again = chosen.isValid() ? box->findData(chosen) : -1;
    box->setCurrentIndex(again >= 0 ? again : (box->count() > 0 ? 0 : -1));
    return box->currentIndex() >= 0 ? box->currentData().toInt() : -1;
}

// A failing or absent source counts as having no rows, so the two choices go. The error text stays
// in m_error and reaches the status unless the query that follows fails with its own.
void HistoryPage::offerHealth()
{
    bool offered = false;
    try {
        HealthHistory* health = m_healthSource ? m_healthSource() : nullptr;
        offered = health && health->hasRows();
    } catch (const AppError& error) {
        m_error = error.text();
    }
    // Cycles and Health are added and removed together, so looking for one of them tells about
    // both.
    const bool there = m_show->findData(int(Show::Cycles)) >= 0;
    if (offered == there)
        return;
    // refresh() is the caller and reads the choice afterwards, so a change made here needs no
    // signal.
    QSignalBlocker quiet(m_show);
    if (offered) {
        m_show->addItem(QStringLiteral("Cycles"), int(Show::Cycles));
        m_show->addItem(QStringLiteral("Health"), int(Show::Health));
        return;
    }
    // What was shown of them is gone: the charge instead.
    const bool shown = showing() == Show::Cycles || showing() == Show::Health;
    // The current choice was read before this, since removing the current item makes the box
    // select another.
    m_show->removeItem(m_show->findData(int(Show::Health)));
    m_show->removeItem(m_show->findData(int(Show::Cycles)));
    if (shown)
        m_show->setCurrentIndex(0);
}

// Throws when there is no health history; refresh() catches it and shows the text. The module box
// is refilled first, so the query asks for a module that has this figure.
HistoryResult HistoryPage::queryHealth(HistoryRange range)
{
    HealthHistory* health = m_healthSource ? m_healthSource() : nullptr;
    if (!health)
        throw AppError(NeedsDatabaseText);
    const HealthHistory::Figure figure =
        showing() == Show::Cycles ? HealthHistory::Figure::Cycles : HealthHistory::Figure::Health;
    const QList<int> modules = health->modules(figure);
    const int module = fillNumbers(m_module, modules, healthModuleCaption);
    // With no modules there is nothing to query, but the chart still needs a time span for its
    // axis: the chosen range, or the last day in place of "All".
    if (modules.isEmpty())
        return {HistoryWindow::ending(m_environment.now(),
                                      range == HistoryRange::All ? HistoryRange::LastDay : range,
                                      plotColumns()),
                {}};
    return health->query(figure, module, range, m_environment.now(), plotColumns());
}

// The module is settled before the cells, because the list of cells depends on it. Throws like
// queryHealth() when there is no source.
HistoryResult HistoryPage::queryCells(HistoryRange range)
{
    CellHistory* cells = m_cellSource ? m_cellSource() : nullptr;
    if (!cells)
        throw AppError(NeedsDatabaseText);
    const QList<int> modules = cells->modules();
    const int module = fillNumbers(m_module, modules, moduleCaption);
    if (modules.isEmpty())
        return {HistoryWindow::ending(m_environment.now(),
                                      range == HistoryRange::All ? HistoryRange::LastDay : range,
                                      plotColumns()),
                {}};
    // The spread covers the whole module, so the cell box is left as it was and keeps its choice
    // for the next cell voltage query.
    if (showing() == Show::CellSpread)
        return cells->spread(module, range, m_environment.now(), plotColumns());
    const int cell = fillNumbers(m_cell, cells->cells(module), cellCaption);
    return cells->voltage(module, cell, range, m_environment.now(), plotColumns());
}

int HistoryPage::plotColumns() const
{
    // A plot width of 10 or less counts as not laid out yet. A page 888 wide then gives 800
    // columns; one narrower than the 88 deducted still gives 1, so the result is never zero or
    // negative.
    const int plot = m_plot ? m_plot->plotWidth() : 0;
    // Before the first layout the plot has no size yet: the page's width less the margins and axes.
    return std::max(1, plot > 10 ? plot : width() - 88);
}

bool HistoryPage::makePlot()
{
    if (m_plot)
        return true;
    try {
        // If this throws, m_plot stays null and the next call tries again.
        m_plot = HistoryPlot::make(this);
    } catch (const AppError& error) {
        // What the query found is still worth knowing.
        m_status->setText(m_error.isEmpty() ? error.text() : error.text() + QStringLiteral("; ") + m_error);
        return false;
    }
    // Goes between the row of boxes and the legend, and its stretch of 1 gives it the spare
    // height.
    m_layout->insertWidget(1, m_plot->widget(), 1);
    // Labelled as it will be, so that the plot has its final width before the first query.
    m_plot->show(frame(
        HistoryWindow::ending(m_environment.now(), HistoryRange(m_range->currentData().toInt()), 1), 0, 0));
    return true;
}

// The order matters: m_error is cleared before offerHealth() may write to it, and offerHealth()
// may change the choice that the rest reads. Since m_result is emptied first, a failed query draws
// an empty chart instead of old lines. refreshed() is emitted after a failure too.
void HistoryPage::refresh()
{
    // This query answers whatever a waiting timer was started for.
    m_refreshTimer.stop();
    // A failure is shown on the page: opening a tab is no reason for a message box.
    m_result = HistoryResult();
    m_error.clear();
    offerHealth();
    showCellChoices();
    const HistoryRange range = HistoryRange(m_range->currentData().toInt());
    try {
        if (showing() == Show::Cycles || showing() == Show::Health)
            m_result = queryHealth(range);
        else if (showing() != Show::Charge)
            m_result = queryCells(range);
        else if (ReadingHistory* source = m_source())
            m_result = source->query(range, m_environment.now(), plotColumns());
    } catch (const AppError& error) {
        m_error = error.text();
    } catch (const std::exception& error) {
        m_error = QString::fromLocal8Bit(error.what());
    }
    // Must come before draw(), which filters by the unit selected here.
    fillUnits();
    draw();
    emit refreshed();
}

// Rebuilds the list from the result and keeps the chosen unit by name. Outside the charge view no
// units are listed but the chosen one is still put back, so it survives a look at the cells and is
// selected again on return.
void HistoryPage::fillUnits()
{
    const QString chosen = m_unit->currentIndex() > 0 ? m_unit->currentData().toString() : QString();
    QSignalBlocker quiet(m_unit);
    while (m_unit->count() > 1)
        m_unit->removeItem(1);
    if (showing() == Show::Charge) {
        for (const UnitHistory& unit : m_result.units)
            m_unit->addItem(unitCaption(unit.unit), unit.unit);
    }
    // 0 means no unit was chosen and -1 that the chosen one is not in the result; both take the
    // second branch, which tells them apart by the name.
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

// Shows m_result without querying. When no plot can be made, it returns early so that the reason
// makePlot() put in the status stays.
void HistoryPage::draw()
{
    if (!makePlot())
        return;
    const Show show = showing();
    const QString only =
        show == Show::Charge && m_unit->currentIndex() > 0 ? m_unit->currentData().toString() : QString();
    int points = 0;
    double lowest = 0;
    double highest = 0;
    QList<HistoryPlotContent::Line> lines;
    QList<HistoryLegend::Entry> legend;
    // n counts skipped units as well, which is what keeps a unit's colour the same when it is
    // filtered out of the others.
    for (int n = 0; n < m_result.units.size(); ++n) {
        const UnitHistory& unit = m_result.units[n];
        if (!only.isEmpty() && unit.unit != only)
            continue;
        HistoryPlotContent::Line line;
        if (show == Show::Charge)
            line.name = unitCaption(unit.unit);
        else if (show == Show::CellSpread)
            line.name = QStringLiteral("%1 spread").arg(m_module->currentText());
        else if (show == Show::Cycles || show == Show::Health)
            line.name = QStringLiteral("%1 %2").arg(m_module->currentText(), unit.unit);
        else
            line.name =
                QStringLiteral("%1 %2 %3").arg(m_module->currentText(), m_cell->currentText(), unit.unit);
        for (const QPointF& point : unit.points) {
            // The count runs on across lines, so only the very first point sets both bounds and
            // the later ones widen them. With no points both stay 0.
            lowest = points == 0 ? point.y() : std::min(lowest, point.y());
            highest = points == 0 ? point.y() : std::max(highest, point.y());
            ++points;
        }
        line.colour = unitColour(n);
        line.points = unit.points;
        // 39 points are marked, 40 are not.
        line.marked = unit.points.size() < MarkedPoints;
        legend.append({line.name, line.colour});
        lines.append(std::move(line));
    }
    HistoryPlotContent content = frame(m_result.window, lowest, highest);
    content.lines = std::move(lines);
    m_plot->show(content);
    m_legend->setEntries(legend);
    if (!m_error.isEmpty())
        m_status->setText(m_error);
    else
        m_status->setText(points == 0 ? QStringLiteral("No readings in this range") : QString());
}

// Chooses the axis from what is shown, with room around the values. makePlot() calls it with both
// bounds 0 before there is any result, so each case has to give a usable range for that too.
HistoryPlotContent HistoryPage::frame(const HistoryWindow& window, double lowest, double highest) const
{
    HistoryPlotContent content;
    switch (showing()) {
    case Show::Charge:
        content.title = QStringLiteral("Charge over time");
        content.lowest = 0;
        content.highest = 100;
        content.valueFormat = QStringLiteral("%d");
        content.valueTitle = QStringLiteral("AH %");
        break;
    case Show::CellSpread:
        content.title = QStringLiteral("Cell spread over time");
        content.lowest = 0;
        // A highest spread of 42 gives 46.2, rounded up to 47. The floor of 10 keeps small spreads
        // from filling the plot and an empty chart from having no height.
        content.highest = std::max(10.0, std::ceil(highest * 1.1));
        content.valueFormat = QStringLiteral("%d");
        content.valueTitle = QStringLiteral("Spread mV");
        break;
    case Show::Cycles:
        content.title = QStringLiteral("Cycles over time");
        // Values from 120 to 135 give an axis from 119 to 136. The margin of one keeps a flat line
        // at 120 from collapsing the range.
        content.lowest = std::max(0.0, std::floor(lowest) - 1);
        content.highest = std::ceil(highest) + 1;
        content.valueFormat = QStringLiteral("%d");
        content.valueTitle = QStringLiteral("Cycles");
        break;
    case Show::Health:
        // A few points below the lowest, so that a slow decline shows.
        content.title = QStringLiteral("Health over time");
        // A lowest value of 93.4 starts the axis at 88; below 5 it stops at 0.
        content.lowest = std::max(0.0, std::floor(lowest) - 5);
        content.highest = 100;
        content.valueFormat = QStringLiteral("%d");
        content.valueTitle = QStringLiteral("Health %");
        break;
    case Show::CellVoltage:
        // Volts with three decimals, as owners read them.
        content.title = QStringLiteral("Cell voltage over time");
        // Rounded outwards to hundredths with at least 0.01 to spare: 3.312 starts the axis at
        // 3.30, and a highest of 3.347 ends it at 3.36.
        content.lowest = std::floor(lowest * 100 - 1) / 100;
        content.highest = std::ceil(highest * 100 + 1) / 100;
        content.valueFormat = QStringLiteral("%.3f");
        content.valueTitle = QStringLiteral("V");
        break;
    }
    content.fromMs = HistoryWindow::fromWallMs(window.fromMs).toMSecsSinceEpoch();
    content.toMs = HistoryWindow::fromWallMs(window.toMs).toMSecsSinceEpoch();
    const QLocale locale;
    // Decided by the window's real length, so "All" over a few hours shows times alone. Beyond a
    // day the same time comes round again and needs its date.
    const bool longSpan = window.toMs - window.fromMs > HistoryWindow::spanOf(HistoryRange::LastDay);
    content.timeFormat = longSpan ? locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                        locale.timeFormat(QLocale::ShortFormat)
                                  : locale.timeFormat(QLocale::ShortFormat);
    return content;
}

// While hidden, nothing is queued and nothing is lost, because showEvent() asks for a refresh
// anyway. On screen, readings that keep coming less than SettleMs apart hold the query back until
// they pause.
void HistoryPage::readingsAdded()
{
    if (isVisible())
        m_refreshTimer.start();
}

void HistoryPage::setVisible(bool visible)
{
    if (visible) {
        makePlot();
        // Set only now: setting it makes each box's popup list at once. Until
        // a box first shows, Qt sizes it by its contents all the same.
        for (QComboBox* box : {m_show, m_unit, m_module, m_cell})
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // Last, so that the plot is already in the layout when the page appears. Hiding skips the
    // preparation above.
    QWidget::setVisible(visible);
}

void HistoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Uses the timer instead of querying at once, so resizing around the first show ends in the
    // same single query, made with the settled width.
    m_refreshTimer.start();
}

void HistoryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    readingsAdded(); // a new width, a new number of columns
}
