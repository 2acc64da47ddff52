/*
 * Builds the History tab and connects it to its data. The page gets two functions that look up the
 * active store at each query, so a change of store takes effect at the next one; `stores` must
 * outlive the page for that. Stored readings are added to m_run whichever store is active.
 */
#include "HistoryPageFeed.h"

#include "core/storage/ReadingStoreSwitch.h"
#include "HistoryPage.h"
#include "ui/pictures/PictureIndex.h"
#include "core/replies/ReplyInterpreter.h"

#include <QTabWidget>

HistoryPageFeed::HistoryPageFeed(QTabWidget* pages, const ReadingStoreSwitch& stores,
                                 DatabaseSession& database, const ReplyInterpreter& interpreter,
                                 const Environment& environment, QObject* parent)
    : QObject(parent), m_database(database), m_cells(database)
{
    m_page = new HistoryPage(
        [this, &stores]() -> ReadingHistory* {
            return stores.memoryActive() ? static_cast<ReadingHistory*>(&m_run) : &m_database;
        },
        environment, pages);
    m_page->setCellSource([this, &stores]() { return stores.memoryActive() ? nullptr : &m_cells; });
    PictureIndex::set(m_page, 69);
    pages->addTab(m_page, QStringLiteral("History"));
    connect(&interpreter, &ReplyInterpreter::readingStored, this,
            [this](const UnitRecord& record) { m_run.add(record); });
    connect(&interpreter, &ReplyInterpreter::unitReplyStored, m_page, &HistoryPage::readingsAdded);
    // A cell table changes nothing in the charge chart, so it asks for a query only while cells
    // are shown.
    connect(&interpreter, &ReplyInterpreter::cellTableRead, m_page, [this] {
        if (m_page->showing() != HistoryPage::Show::Charge)
            m_page->readingsAdded();
    });
}
