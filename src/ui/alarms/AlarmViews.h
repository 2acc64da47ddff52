#pragma once

#include <QObject>
#include <QString>

class AlarmLog;
class AlarmPage;
class AlarmTracker;
class DesktopNotifier;
class QStatusBar;
class QTabWidget;
class QWidget;
class ValueLabel;
class WindowSettings;
struct AlarmOptions;

// Shows the alarms: the page "Alarms", a count with its own mark in the status
// bar while any is active, and the count at the front of the window's title so
// that a minimised window shows it; raised alarms go to the desktop when asked.
class AlarmViews : public QObject
{
    Q_OBJECT
public:
    struct Places
    {
        QTabWidget* pages;
        QStatusBar* statusBar;
        QWidget* window;
    };

    AlarmViews(AlarmTracker& tracker, AlarmLog& log, DesktopNotifier& notifier, WindowSettings& settings,
               const Places& places, QObject* parent = nullptr);

    AlarmPage* page() const { return m_page; }
    ValueLabel* countLabel() const { return m_count; }

    static QString countText(int active);
    static QString titleWith(const QString& title, int active);

private:
    void showCount(int active);
    void applyOptions(const AlarmOptions& options);

    AlarmTracker& m_tracker;
    DesktopNotifier& m_notifier;
    QWidget* m_window;
    QString m_title;
    AlarmPage* m_page;
    ValueLabel* m_count;
};
