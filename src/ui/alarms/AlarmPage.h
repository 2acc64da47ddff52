#pragma once

#include "core/settings/AlarmSettings.h"

#include <QWidget>

#include <array>

class AlarmLog;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

// The page "Alarms": the alarm options and the owner's limits above every
// alarm of the run, newest first, active ones in bold on a warm background
// with "active" in their Cleared column, so colour is never the only sign. Nothing modal: the page and the
// status line tell. Its controls are made when it is first shown or asked for.
class AlarmPage : public QWidget
{
    Q_OBJECT
public:
    AlarmPage(AlarmLog& log, QWidget* parent = nullptr);

    // Its controls are made before it shows, so that its first frame and the focus find them.
    void setVisible(bool visible) override;

    QTableView* table() const { return built().m_table; }
    QCheckBox* notifyBox() const { return built().m_notify; }
    // Opens the settings of the messages to the owner: ntfy, a webhook, e-mail.
    QPushButton* ownerMessagesButton() const { return built().m_ownerMessages; }
    QSpinBox* spreadBox() const { return built().m_spread; }
    QSpinBox* spreadHysteresisBox() const { return built().m_spreadHysteresis; }
    QSpinBox* fullChargeBox() const { return built().m_fullCharge; }
    // An owner's limit: switched on by its box, its value and its hysteresis.
    QCheckBox* limitBox(LimitKind kind) const { return built().m_limitOn[std::size_t(kind)]; }
    QSpinBox* limitValueBox(LimitKind kind) const { return built().m_limitValue[std::size_t(kind)]; }
    QSpinBox* limitHysteresisBox(LimitKind kind) const
    {
        return built().m_limitHysteresis[std::size_t(kind)];
    }

    void showOptions(const AlarmOptions& options);
    AlarmOptions options() const;

signals:
    // The operator changed an option on the page.
    void optionsEdited();
    void ownerMessagesAsked();

private:
    const AlarmPage& built() const;
    void build();
    void buildLimits(class QGridLayout* grid);
    void edited();

    AlarmLog& m_log;
    // What the controls show, and show when they are made.
    AlarmOptions m_options;
    QTableView* m_table = nullptr;
    QCheckBox* m_notify = nullptr;
    QPushButton* m_ownerMessages = nullptr;
    QSpinBox* m_spread = nullptr;
    QSpinBox* m_spreadHysteresis = nullptr;
    QSpinBox* m_fullCharge = nullptr;
    std::array<QCheckBox*, AlarmLimits::Count> m_limitOn{};
    std::array<QSpinBox*, AlarmLimits::Count> m_limitValue{};
    std::array<QSpinBox*, AlarmLimits::Count> m_limitHysteresis{};
};
