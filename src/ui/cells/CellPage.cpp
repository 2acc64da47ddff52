/*
 * Shows the last cell sweep as a summary, a picture and a table, or advice while there is nothing
 * to show. The two models are made in the constructor, the widgets in build(), which the first
 * setVisible(true) or widget getter triggers. From then on summaryChanged runs update(), which
 * refreshes the stack text and the export button and switches between the two pages when cells
 * come or go. m_stackedPages doubles as the mark that the widgets exist.
 */
#include "CellPage.h"

#include "CellPicture.h"
#include "CellSummaryModel.h"
#include "CellTableModel.h"
#include "core/cells/CellText.h"
#include "core/cells/LastCellSweep.h"
#include "core/settings/AlarmSettings.h"
#include "ui/widgets/BandedScrollBar.h"
#include "ui/widgets/QuickTextDelegate.h"
#include "ui/widgets/ValueLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QTableView* tableView(QWidget* parent, const char* name, const QString& accessibleName, const QString& items)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(accessibleName);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setAccessibleName(QStringLiteral("%1 column titles").arg(items));
    table->verticalHeader()->setAccessibleName(QStringLiteral("%1 row numbers").arg(items));
    // QTableView has no accessor for its corner button, so it is looked up by type and named if
    // found.
    if (auto* corner = table->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all %1").arg(items.toLower()));
    table->horizontalHeader()->setStretchLastSection(true);
    // Every sweep repaints rows of the same few words: shaped once, not at each paint.
    table->setItemDelegate(new QuickTextDelegate(table));
    // Rows that come in move the scroll bar: painted without a thread, and not over the page.
    BandedScrollBar::useIn(*table);
    return table;
}

// WholeString stands for readings without a module, so the module is left out: cell 7 starts with
// "cell 7" there, and with "module 2 cell 7" in module 2.
QString placeText(const CellPlace& place)
{
    if (place.module == CellReading::WholeString)
        return QStringLiteral("cell %1, %2 V").arg(place.cell).arg(CellText::volts(place.voltageMv));
    return QStringLiteral("module %1 cell %2, %3 V")
        .arg(place.module)
        .arg(place.cell)
        .arg(CellText::volts(place.voltageMv));
}
} // namespace

// Until setSpreadThreshold() is called, the threshold is the default from AlarmOptions.
CellPage::CellPage(const LastCellSweep& sweep, QWidget* parent)
    : QWidget(parent), m_sweep(sweep), m_spreadMv([] { return AlarmOptions::DefaultCellSpreadMv; })
{
    setObjectName(QStringLiteral("CellPage"));
    m_cells = new CellTableModel(sweep, this);
    m_summary = new CellSummaryModel(sweep, this);
    connect(m_summary, &CellSummaryModel::summaryChanged, this, &CellPage::update);
}

// Lets the const getters make the widgets on demand, so they do not hand out null pointers. Even
// asking showsCells() from outside builds the page.
const CellPage& CellPage::built() const
{
    if (!m_stackedPages)
        const_cast<CellPage*>(this)->build();
    return *this;
}

void CellPage::setVisible(bool visible)
{
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void CellPage::build()
{
    // setVisible() comes here each time the page is shown; a second run would make another set of
    // widgets.
    if (m_stackedPages)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_stackedPages = new QStackedWidget(this);
    layout->addWidget(m_stackedPages);

    m_nothingRead = new QLabel(NothingReadText, m_stackedPages);
    m_nothingRead->setObjectName(QStringLiteral("NoCellsLabel"));
    m_nothingRead->setTextFormat(Qt::PlainText);
    m_nothingRead->setWordWrap(true);
    m_nothingRead->setAlignment(Qt::AlignCenter);
    m_nothingRead->setMargin(12);
    // Added first, so the advice is index 0 and the cells, added last, are index 1. showsCells()
    // and update() rely on these numbers.
    m_stackedPages->addWidget(m_nothingRead);

    auto* content = new QWidget(m_stackedPages);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    auto* stackCaption = new QLabel(QStringLiteral("Stack:"), content);
    stackCaption->setObjectName(QStringLiteral("StackCellsCaption"));
    stackCaption->setTextFormat(Qt::PlainText);
    m_stack = new ValueLabel(QStringLiteral("Stack"), QString(), content);
    m_stack->setObjectName(QStringLiteral("StackCellsLabel"));
    m_stack->setTextFormat(Qt::PlainText);
    stackCaption->setBuddy(m_stack);
    top->addWidget(stackCaption);
    m_export = new QToolButton(content);
    m_export->setObjectName(QStringLiteral("exportCellsButton"));
    m_export->setText(QStringLiteral("Export cells (csv)"));
    m_export->setToolTip(QStringLiteral("Export the last sweep's cells to the day's cell CSV file"));
    m_export->setAccessibleName(m_export->text());
    top->addWidget(m_stack, 1);
    top->addWidget(m_export);
    contentLayout->addLayout(top);

    m_summaryTable = tableView(content, "CellSummaryTable", QStringLiteral("Cells per module"),
                               QStringLiteral("Module summary"));
    m_summaryTable->setModel(m_summary);
    m_summaryTable->setMaximumHeight(150);
    contentLayout->addWidget(m_summaryTable);
    m_picture = new CellPicture(m_sweep, content);
    m_picture->setSpreadThreshold(m_spreadMv);
    contentLayout->addWidget(m_picture);
    m_cellTable = tableView(content, "CellTable", QStringLiteral("Cells"), QStringLiteral("Cell"));
    m_cellTable->setModel(m_cells);
    contentLayout->addWidget(m_cellTable, 1);
    m_stackedPages->addWidget(content);

    connect(m_export, &QToolButton::clicked, this, &CellPage::exportAsked);
    // Takes in a sweep that was read before the widgets existed, when update() returned at once.
    update();
}

// Kept here as well as passed on: the picture may not exist yet, and build() then gives it the
// kept function.
void CellPage::setSpreadThreshold(std::function<int()> millivolts)
{
    m_spreadMv = std::move(millivolts);
    if (m_picture)
        m_picture->setSpreadThreshold(m_spreadMv);
}

bool CellPage::showsCells() const
{
    return built().m_stackedPages->currentIndex() == 1;
}

QString CellPage::stackText(const CellSummaryModel& summary)
{
    const StackCellSummary& s = summary.summary();
    // The text names both ends, so with either one missing the label stays empty.
    if (!s.lowest || !s.highest)
        return QString();
    return QStringLiteral("lowest %1; highest %2").arg(placeText(*s.lowest), placeText(*s.highest));
}

// Hides QWidget::update(): inside this class a plain update() refreshes the contents and is not a
// request to repaint.
void CellPage::update()
{
    if (!m_stackedPages)
        return; // made up to date when made
    const bool any = !m_sweep.isEmpty();
    m_export->setEnabled(any);
    m_stack->setText(stackText(*m_summary));
    // The button and the stack text are set before this return because the text can change with a
    // new sweep while the page stays the same. If the cells go and later come again, the code
    // below runs again and measures the widths anew.
    if (any == showsCells())
        return;
    m_stackedPages->setCurrentIndex(any ? 1 : 0);
    // Once, when the first cells come: the widths suit every later sweep, and
    // measuring a long table on each would cost more than reading it.
    if (any) {
        m_summaryTable->resizeColumnsToContents();
        m_cellTable->resizeColumnsToContents();
    }
}
