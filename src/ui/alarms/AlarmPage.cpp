/*
 * Builds the alarm page on demand and keeps its controls and one set of options in step. The
 * options are held apart from the controls, so they can be set and read before any control exists;
 * building then fills the controls from them. An operator's change runs the other way: one handler
 * reads all controls back into the options and emits a signal. The table's pointer doubles as the
 * sign that the page is built.
 */
#include "AlarmPage.h"

#include "ActiveAlarmStyle.h"
#include "ui/alarms/AlarmLog.h"
#include "core/settings/AlarmSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

AlarmPage::AlarmPage(AlarmLog& log, QWidget* parent) : QWidget(parent), m_log(log)
{
    setObjectName(QStringLiteral("AlarmPage"));
}

// Lets the const accessors hand out controls that may not exist yet, hence the const_cast. Asking
// for any control builds the whole page, so a returned pointer is not null even if the page was
// never shown.
const AlarmPage& AlarmPage::built() const
{
    if (!m_table)
        const_cast<AlarmPage*>(this)->build();
    return *this;
}

void AlarmPage::setVisible(bool visible)
{
    if (visible)
        build();
    QWidget::setVisible(visible);
}

// Runs its body once; later calls return at the table check. The order matters: the table must
// exist before the options are shown, because showOptions leaves the controls alone while the
// table is null, and the limit controls must exist by then too.
void AlarmPage::build()
{
    if (m_table)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* options = new QHBoxLayout;
    m_spread = new QSpinBox(this);
    m_spread->setObjectName(QStringLiteral("CellSpreadBox"));
    m_spread->setAccessibleName(QStringLiteral("Cell spread alarm above"));
    m_spread->setRange(1, AlarmOptions::MaxCellSpreadMv);
    m_spread->setPrefix(QStringLiteral("Cell spread alarm above "));
    m_spread->setSuffix(QStringLiteral(" mV"));
    // Without keyboard tracking a typed value is reported when the entry is finished, so typing
    // 120 gives one edit rather than edits for 1, 12 and 120.
    m_spread->setKeyboardTracking(false);
    m_spreadHysteresis = new QSpinBox(this);
    m_spreadHysteresis->setObjectName(QStringLiteral("SpreadHysteresisBox"));
    m_spreadHysteresis->setAccessibleName(QStringLiteral("Cell spread hysteresis"));
    m_spreadHysteresis->setRange(0, AlarmOptions::MaxSpreadHysteresisMv);
    m_spreadHysteresis->setPrefix(QStringLiteral("cleared "));
    m_spreadHysteresis->setSuffix(QStringLiteral(" mV below"));
    m_spreadHysteresis->setKeyboardTracking(false);
    m_fullCharge = new QSpinBox(this);
    m_fullCharge->setObjectName(QStringLiteral("FullChargeBox"));
    m_fullCharge->setAccessibleName(QStringLiteral("Full charge reminder"));
    m_fullCharge->setToolTip(
        QStringLiteral("an alarm when the stack has not been fully charged for this long, "
                       "so that its cells balance"));
    m_fullCharge->setRange(0, AlarmOptions::MaxFullChargeDays);
    m_fullCharge->setPrefix(QStringLiteral("Full charge reminder after "));
    m_fullCharge->setSuffix(QStringLiteral(" days"));
    // Shown in place of prefix, number and suffix at the minimum, so 0 days reads as the reminder
    // being off.
    m_fullCharge->setSpecialValueText(QStringLiteral("No full charge reminder"));
    m_fullCharge->setKeyboardTracking(false);
    m_notify = new QCheckBox(QStringLiteral("Desktop notification"), this);
    m_notify->setObjectName(QStringLiteral("NotifyBox"));
    m_notify->setToolTip(QStringLiteral("also tell the desktop's notifications of each raised alarm"));
    options->addWidget(m_spread);
    options->addWidget(m_spreadHysteresis);
    options->addSpacing(12);
    options->addWidget(m_fullCharge);
    options->addSpacing(12);
    options->addWidget(m_notify);
    m_ownerMessages = new QPushButton(QStringLiteral("Messages to the owner\u2026"), this);
    m_ownerMessages->setObjectName(QStringLiteral("OwnerMessagesButton"));
    m_ownerMessages->setToolTip(QStringLiteral("send alarms by ntfy, a webhook or e-mail"));
    connect(m_ownerMessages, &QPushButton::clicked, this, &AlarmPage::ownerMessagesAsked);
    options->addWidget(m_ownerMessages);
    options->addStretch(1);
    layout->addLayout(options);
    auto* limits = new QGroupBox(QStringLiteral("Own limits"), this);
    auto* grid = new QGridLayout(limits);
    grid->setContentsMargins(4, 2, 4, 2);
    buildLimits(grid);
    layout->addWidget(limits);

    // The styling proxy goes between log and table, so the shared log stays free of fonts and
    // colours.
    auto* style = new ActiveAlarmStyle(this);
    style->setSourceModel(&m_log);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("AlarmTable"));
    m_table->setAccessibleName(QStringLiteral("Alarms"));
    m_table->setModel(style);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setAccessibleName(QStringLiteral("Alarm column titles"));
    m_table->verticalHeader()->setAccessibleName(QStringLiteral("Alarm row numbers"));
    // The corner button has no public accessor, so it is looked up as a child; the name is skipped
    // if none is found.
    if (auto* corner = m_table->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all alarms"));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(AlarmLog::What, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    // Passes the member to a function that assigns to that same member; this is harmless, since
    // the self-assignment changes nothing and clamping twice gives the same values.
    showOptions(m_options);
    connect(m_spread, &QSpinBox::valueChanged, this, &AlarmPage::edited);
    connect(m_spreadHysteresis, &QSpinBox::valueChanged, this, &AlarmPage::edited);
    connect(m_fullCharge, &QSpinBox::valueChanged, this, &AlarmPage::edited);
    connect(m_notify, &QCheckBox::toggled, this, &AlarmPage::edited);
}

// Creates three controls for each limit definition and files them in the arrays under the kind's
// number, which is also the index the accessors, edited and showOptions use. Range, unit and
// wording come from the definition: a high limit reads "above" and is cleared "below", a low one
// the reverse.
void AlarmPage::buildLimits(QGridLayout* grid)
{
    // Two limits a row, each a box, its value and its hysteresis.
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        const std::size_t i = std::size_t(definition.kind);
        const QString subject = QString::fromUtf8(definition.subject);
        const QString unit = QStringLiteral(" ") + QString::fromUtf8(definition.unit);
        auto* on = new QCheckBox(subject, this);
        on->setObjectName(QStringLiteral("LimitBox%1").arg(i));
        auto* value = new QSpinBox(this);
        value->setObjectName(QStringLiteral("LimitValueBox%1").arg(i));
        value->setAccessibleName(subject);
        value->setRange(definition.min, definition.max);
        value->setPrefix(definition.high ? QStringLiteral("above ") : QStringLiteral("below "));
        value->setSuffix(unit);
        value->setKeyboardTracking(false);
        auto* hysteresis = new QSpinBox(this);
        hysteresis->setObjectName(QStringLiteral("LimitHysteresisBox%1").arg(i));
        hysteresis->setAccessibleName(subject + QStringLiteral(" hysteresis"));
        hysteresis->setToolTip(QStringLiteral("the alarm is cleared once the value is back by this much"));
        hysteresis->setRange(0, definition.maxHysteresis);
        hysteresis->setPrefix(QStringLiteral("cleared "));
        hysteresis->setSuffix(unit + (definition.high ? QStringLiteral(" below") : QStringLiteral(" above")));
        hysteresis->setKeyboardTracking(false);
        // Each limit takes four grid columns, the last a gap. Kind 3 gives row 1 and column 4, so
        // its controls sit in columns 4 to 6 and the gap is column 7; kind 2 starts the same row
        // at column 0.
        const int row = int(i) / 2;
        const int column = int(i) % 2 * 4;
        grid->addWidget(on, row, column);
        grid->addWidget(value, row, column + 1);
        grid->addWidget(hysteresis, row, column + 2);
        grid->setColumnMinimumWidth(column + 3, 12);
        m_limitOn[i] = on;
        m_limitValue[i] = value;
        m_limitHysteresis[i] = hysteresis;
        connect(on, &QCheckBox::toggled, this, &AlarmPage::edited);
        connect(value, &QSpinBox::valueChanged, this, &AlarmPage::edited);
        connect(hysteresis, &QSpinBox::valueChanged, this, &AlarmPage::edited);
    }
    // Column 7 is the gap after the right-hand limit; it takes the spare width, so the controls
    // stay together on the left.
    grid->setColumnStretch(7, 1);
}

// One handler serves all option controls and reads every one of them, whichever changed. It
// therefore relies on the controls already matching the options, which showOptions ensures.
void AlarmPage::edited()
{
    m_options.cellSpreadMv = m_spread->value();
    m_options.spreadHysteresisMv = m_spreadHysteresis->value();
    m_options.fullChargeDays = m_fullCharge->value();
    m_options.notify = m_notify->isChecked();
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        const std::size_t i = std::size_t(definition.kind);
        // Value and hysteresis are stored even while the limit is off, so switching it on again
        // brings back the earlier numbers.
        m_options.limits[definition.kind] = {m_limitOn[i]->isChecked(), m_limitValue[i]->value(),
                                             m_limitHysteresis[i]->value()};
        m_limitValue[i]->setEnabled(m_limitOn[i]->isChecked());
        m_limitHysteresis[i]->setEnabled(m_limitOn[i]->isChecked());
    }
    emit optionsEdited();
}

// Takes options from outside or from build. They are clamped first, even with no controls yet, so
// options() gives the same answer before and after the page is built: a cell spread of 0 is held
// as 1 either way. No edit signal results.
void AlarmPage::showOptions(const AlarmOptions& options)
{
    m_options = options;
    // As the spin boxes would take it.
    m_options.cellSpreadMv = std::clamp(options.cellSpreadMv, 1, int(AlarmOptions::MaxCellSpreadMv));
    m_options.spreadHysteresisMv =
        std::clamp(options.spreadHysteresisMv, 0, int(AlarmOptions::MaxSpreadHysteresisMv));
    m_options.fullChargeDays = std::clamp(options.fullChargeDays, 0, int(AlarmOptions::MaxFullChargeDays));
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        AlarmLimit& limit = m_options.limits[definition.kind];
        limit.value = std::clamp(limit.value, definition.min, definition.max);
        limit.hysteresis = std::clamp(limit.hysteresis, 0, definition.maxHysteresis);
    }
    if (!m_table)
        return;
    // Shown, not edited: no control tells of it.
    QList<QObject*> controls{m_spread, m_spreadHysteresis, m_fullCharge, m_notify};
    for (std::size_t i = 0; i < AlarmLimits::Count; ++i)
        controls << m_limitOn[i] << m_limitValue[i] << m_limitHysteresis[i];
    // Without the block, the first setValue that changes a number would run edited, which would
    // copy the not yet updated controls over the new options and report an edit nobody made.
    for (QObject* control : std::as_const(controls))
        control->blockSignals(true);
    m_spread->setValue(m_options.cellSpreadMv);
    m_spreadHysteresis->setValue(m_options.spreadHysteresisMv);
    m_fullCharge->setValue(m_options.fullChargeDays);
    m_notify->setChecked(m_options.notify);
    for (const LimitDefinition& definition : AlarmLimits::definitions()) {
        const std::size_t i = std::size_t(definition.kind);
        const AlarmLimit& limit = m_options.limits[definition.kind];
        m_limitOn[i]->setChecked(limit.on);
        m_limitValue[i]->setValue(limit.value);
        m_limitHysteresis[i]->setValue(limit.hysteresis);
        // Set here as well as in edited, because the blocked check box cannot trigger that
        // handler.
        m_limitValue[i]->setEnabled(limit.on);
        m_limitHysteresis[i]->setEnabled(limit.on);
    }
    for (QObject* control : std::as_const(controls))
        control->blockSignals(false);
}

AlarmOptions AlarmPage::options() const
{
    return m_options;
}
