#include "AlarmPage.h"

#include "ActiveAlarmStyle.h"
#include "ui/alarms/AlarmLog.h"
#include "core/settings/AlarmSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

AlarmPage::AlarmPage(AlarmLog& log, QWidget* parent) : QWidget(parent), m_log(log)
{
    setObjectName(QStringLiteral("AlarmPage"));
}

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
    m_spread->setKeyboardTracking(false);
    m_notify = new QCheckBox(QStringLiteral("Desktop notification"), this);
    m_notify->setObjectName(QStringLiteral("NotifyBox"));
    m_notify->setToolTip(QStringLiteral("also tell the desktop's notifications of each raised alarm"));
    options->addWidget(m_spread);
    options->addSpacing(12);
    options->addWidget(m_notify);
    options->addStretch(1);
    layout->addLayout(options);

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
    if (auto* corner = m_table->findChild<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all alarms"));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(AlarmLog::What, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    showOptions(m_options);
    connect(m_spread, &QSpinBox::valueChanged, this, [this] {
        m_options.cellSpreadMv = m_spread->value();
        emit optionsEdited();
    });
    connect(m_notify, &QCheckBox::toggled, this, [this](bool notify) {
        m_options.notify = notify;
        emit optionsEdited();
    });
}

void AlarmPage::showOptions(const AlarmOptions& options)
{
    m_options = options;
    // As the spin box would take it.
    m_options.cellSpreadMv = std::clamp(options.cellSpreadMv, 1, int(AlarmOptions::MaxCellSpreadMv));
    if (!m_table)
        return;
    const QSignalBlocker spreadQuiet(m_spread);
    const QSignalBlocker notifyQuiet(m_notify);
    m_spread->setValue(options.cellSpreadMv);
    m_notify->setChecked(options.notify);
}

AlarmOptions AlarmPage::options() const
{
    return m_options;
}
