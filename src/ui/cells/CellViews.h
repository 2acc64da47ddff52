#pragma once

#include <QObject>

class CellPage;
class LastCellSweep;
class QTabWidget;
class QWidget;

// Shows the last sweep on the page "Cells", placed right after the page
// `after` (the History page) among `pages`.
class CellViews : public QObject
{
    Q_OBJECT
public:
    CellViews(const LastCellSweep& sweep, QTabWidget* pages, QWidget* after, QObject* parent = nullptr);

    CellPage* page() const { return m_page; }

private:
    CellPage* m_page;
};
