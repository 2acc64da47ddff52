/*
 * Wires the alarm tracker to what the user sees: raised and cleared alarms go to the log, raised
 * ones also to the notifier, and the active count to the status bar and window title. Options
 * travel in a circle, from the page to the settings and back to page, tracker and notifier.
 */
#include "AlarmViews.h"

#include "AlarmPage.h"
#include "ui/alarms/AlarmLog.h"
#include "core/alarms/AlarmTracker.h"
#include "core/alarms/DesktopNotifier.h"
#include "ui/settings/WindowSettings.h"
#include "ui/widgets/ValueLabel.h"

#include <QStatusBar>
#include <QTabWidget>

AlarmViews::AlarmViews(AlarmTracker& tracker, AlarmLog& log, DesktopNotifier& notifier, WindowSettings& settings,
                       const Places& places, QObject* parent)
    : QObject(parent), m_tracker(tracker), m_notifier(notifier), m_window(places.window),
      m_title(places.window->windowTitle())
{
    m_page = new AlarmPage(log, places.pages);
    places.pages->addTab(m_page, QStringLiteral("Alarms"));
    m_count = new ValueLabel(QStringLiteral("Alarms"), QString(), places.statusBar);
    m_count->setObjectName(QStringLiteral("AlarmCountLabel"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_count->hide();
    places.statusBar->addPermanentWidget(m_count);

    connect(&tracker, &AlarmTracker::raised, &log, &AlarmLog::add);
    connect(&tracker, &AlarmTracker::cleared, &log, &AlarmLog::markCleared);
    connect(&tracker, &AlarmTracker::raised, &notifier, [&notifier](const Alarm& alarm) { notifier.notify(alarm); });
    connect(&tracker, &AlarmTracker::activeCountChanged, this, &AlarmViews::showCount);
    // The circle ends at the page, since showing options there emits no further edit.
    connect(m_page, &AlarmPage::optionsEdited, this, [this, &settings] { settings.setAlarmOptions(m_page->options()); });
    settings.onAlarmOptions([this](const AlarmOptions& options) { applyOptions(options); });
    // Applied once at the start too, so page, tracker and notifier agree before anything is
    // edited.
    applyOptions(settings.alarmOptions());
}

QString AlarmViews::countText(int active)
{
    return active == 1 ? QStringLiteral("\u26A0 1 alarm active") : QStringLiteral("\u26A0 %1 alarms active").arg(active);
}

QString AlarmViews::titleWith(const QString& title, int active)
{
    if (active <= 0)
        return title;
    // Mark and title are filled in together, so a "%2" inside the title stays as it is. Two active
    // alarms and the title "Main" give "(2 alarms) Main".
    return QStringLiteral("(%1 %2) %3").arg(active).arg(active == 1 ? QStringLiteral("alarm") : QStringLiteral("alarms"), title);
}

void AlarmViews::showCount(int active)
{
    m_count->setText(active > 0 ? countText(active) : QString());
    m_count->setVisible(active > 0);
    // Built from the title saved at construction, so counts do not pile up and zero restores it.
    m_window->setWindowTitle(titleWith(m_title, active));
}

void AlarmViews::applyOptions(const AlarmOptions& options)
{
    m_page->showOptions(options);
    m_tracker.setOptions(options);
    m_notifier.setEnabled(options.notify);
}
