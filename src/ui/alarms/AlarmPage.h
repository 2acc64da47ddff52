#pragma once

#include "core/settings/AlarmSettings.h"

#include <QWidget>

class AlarmLog;
class QCheckBox;
class QLabel;
class QSpinBox;
class QTableView;

// The page "Alarms": every alarm of the run, newest first, active ones in bold
// on a warm background with "active" in their Cleared column, so colour is
// never the only sign. Nothing modal: the page and the status line tell. Its
// controls are made when it is first shown or asked for.
class AlarmPage : public QWidget
{
    Q_OBJECT
public:
    AlarmPage(AlarmLog& log, QWidget* parent = nullptr);

    // Its controls are made before it shows, so that its first frame and the focus find them.
    void setVisible(bool visible) override;

    QTableView* table() const { return built().m_table; }
    QCheckBox* notifyBox() const { return built().m_notify; }
    QSpinBox* spreadBox() const { return built().m_spread; }

    void showOptions(const AlarmOptions& options);
    AlarmOptions options() const;

signals:
    // The operator changed an option on the page.
    void optionsEdited();

private:
    const AlarmPage& built() const;
    void build();

    AlarmLog& m_log;
    // What the controls show, and show when they are made.
    AlarmOptions m_options;
    QTableView* m_table = nullptr;
    QCheckBox* m_notify = nullptr;
    QSpinBox* m_spread = nullptr;
};
