#include "AlarmPage.h"

#include "ActiveAlarmStyle.h"
#include "core/alarms/AlarmLog.h"
#include "core/settings/AlarmSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

AlarmPage::AlarmPage(AlarmLog& log, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AlarmPage"));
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
    style->setSourceModel(&log);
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

    showOptions(AlarmOptions());
    connect(m_spread, &QSpinBox::valueChanged, this, &AlarmPage::optionsEdited);
    connect(m_notify, &QCheckBox::toggled, this, &AlarmPage::optionsEdited);
}

void AlarmPage::showOptions(const AlarmOptions& options)
{
    const QSignalBlocker spreadQuiet(m_spread);
    const QSignalBlocker notifyQuiet(m_notify);
    m_spread->setValue(options.cellSpreadMv);
    m_notify->setChecked(options.notify);
}

AlarmOptions AlarmPage::options() const
{
    AlarmOptions options;
    options.cellSpreadMv = m_spread->value();
    options.notify = m_notify->isChecked();
    return options;
}
