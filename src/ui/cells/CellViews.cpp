/*
 * Creates the page for the sweep and inserts it behind `after`, or last when `after` is null or
 * not among the tabs.
 */
#include "CellViews.h"

#include "CellPage.h"

#include <QTabWidget>

CellViews::CellViews(const LastCellSweep& sweep, QTabWidget* pages, QWidget* after, QObject* parent)
    : QObject(parent)
{
    m_page = new CellPage(sweep, pages);
    const int at = after ? pages->indexOf(after) : -1;
    pages->insertTab(at < 0 ? pages->count() : at + 1, m_page, QStringLiteral("Cells"));
}
