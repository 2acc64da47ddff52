#pragma once

#include <QWidget>

class AlarmLog;
class QCheckBox;
class QLabel;
class QSpinBox;
class QTableView;
struct AlarmOptions;

// The page "Alarms": every alarm of the run, newest first, active ones in bold
// on a warm background with "active" in their Cleared column, so colour is
// never the only sign. Nothing modal: the page and the status line tell.
class AlarmPage : public QWidget
{
    Q_OBJECT
public:
    AlarmPage(AlarmLog& log, QWidget* parent = nullptr);

    QTableView* table() const { return m_table; }
    QCheckBox* notifyBox() const { return m_notify; }
    QSpinBox* spreadBox() const { return m_spread; }

    void showOptions(const AlarmOptions& options);
    AlarmOptions options() const;

signals:
    // The operator changed an option on the page.
    void optionsEdited();

private:
    QTableView* m_table;
    QCheckBox* m_notify;
    QSpinBox* m_spread;
};
