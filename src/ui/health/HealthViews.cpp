/*
 * Adds the health page to the window's tabs and passes its interval changes to the poller.
 */
#include "HealthViews.h"

#include "HealthPage.h"
#include "core/console/Poller.h"

#include <QTabWidget>

HealthViews::HealthViews(const LastHealth& health, Poller& poller, QTabWidget* pages, QWidget* after,
                         QObject* parent)
    : QObject(parent)
{
    m_page = new HealthPage(health, poller.healthInterval(), pages);
    connect(m_page, &HealthPage::intervalChanged, &poller, &Poller::setHealthInterval);
    // A null or unlisted `after` gives -1, which puts the tab last.
    const int at = after ? pages->indexOf(after) : -1;
    pages->insertTab(at < 0 ? pages->count() : at + 1, m_page, QStringLiteral("Health"));
}
