#pragma once

#include <QObject>

class HealthPage;
class LastHealth;
class Poller;
class QTabWidget;
class QWidget;

// Shows the latest health on the page "Health", placed right after the page
// `after` (the Cells page) among `pages`; its interval steers the poller.
class HealthViews : public QObject
{
    Q_OBJECT
public:
    HealthViews(const LastHealth& health, Poller& poller, QTabWidget* pages, QWidget* after,
                QObject* parent = nullptr);

    HealthPage* page() const { return m_page; }

private:
    HealthPage* m_page;
};
