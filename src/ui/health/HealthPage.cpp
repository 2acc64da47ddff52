/*
 * Shows the system's health line above either a "nothing read" text or the module table. The
 * constructor makes just the model and the connection to LastHealth::changed; build() makes the
 * controls once, on first showing or through built() when an accessor needs one. m_stackedPages
 * doubles as the mark that they exist. From then on update() brings the line and the visible page
 * in step with LastHealth at each change; before that it does nothing.
 */
#include "HealthPage.h"

#include "HealthModuleModel.h"
#include "core/console/HealthSweepPlan.h"
#include "core/health/LastHealth.h"
#include "ui/widgets/ValueLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

HealthPage::HealthPage(const LastHealth& health, int intervalMin, QWidget* parent)
    : QWidget(parent), m_health(health), m_intervalMin(intervalMin)
{
    setObjectName(QStringLiteral("HealthPage"));
    // The model is made first, so its reload() is connected to changed before update() is: Qt
    // calls slots in the order of connection, and update() must size the columns from the new
    // rows.
    m_modules = new HealthModuleModel(health, this);
    connect(&health, &LastHealth::changed, this, &HealthPage::update);
}

const HealthPage& HealthPage::built() const
{
    if (!m_stackedPages)
        const_cast<HealthPage*>(this)->build();
    return *this;
}

void HealthPage::setVisible(bool visible)
{
    // Built before the base class shows the page, so that it appears complete; hiding an unbuilt
    // page builds nothing.
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void HealthPage::build()
{
    if (m_stackedPages)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("System:"), this);
    caption->setObjectName(QStringLiteral("SystemHealthCaption"));
    caption->setTextFormat(Qt::PlainText);
    m_system = new ValueLabel(QStringLiteral("System health"), QString(), this);
    m_system->setObjectName(QStringLiteral("SystemHealthLabel"));
    m_system->setTextFormat(Qt::PlainText);
    caption->setBuddy(m_system);
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("healthIntervalBox"));
    m_interval->setAccessibleName(QStringLiteral("Health every N min"));
    m_interval->setToolTip(QStringLiteral(
        "with polling on, ask pwrsys, stat N and soh N every N minutes, one listing a poll (0: never)"));
    m_interval->setRange(0, HealthSweepPlan::MaxIntervalMin);
    m_interval->setPrefix(QStringLiteral("Health every "));
    m_interval->setSuffix(QStringLiteral(" min"));
    m_interval->setSpecialValueText(QStringLiteral("Health off"));
    // Typing 15 then reports 15 once editing ends, not 1 first.
    m_interval->setKeyboardTracking(false);
    m_interval->setValue(m_intervalMin);
    // Connected after setValue(), so the starting value is not sent out as a change.
    connect(m_interval, &QSpinBox::valueChanged, this, &HealthPage::intervalChanged);
    top->addWidget(caption);
    top->addWidget(m_system, 1);
    top->addWidget(m_interval);
    layout->addLayout(top);

    m_stackedPages = new QStackedWidget(this);
    layout->addWidget(m_stackedPages, 1);
    // Added first, so it is page 0 and the table is page 1; showsHealth() and update() rely on
    // these numbers.
    auto* nothingRead = new QLabel(NothingReadText, m_stackedPages);
    nothingRead->setObjectName(QStringLiteral("NoHealthLabel"));
    nothingRead->setTextFormat(Qt::PlainText);
    nothingRead->setWordWrap(true);
    nothingRead->setAlignment(Qt::AlignCenter);
    nothingRead->setMargin(12);
    m_stackedPages->addWidget(nothingRead);

    m_moduleTable = new QTableView(m_stackedPages);
    m_moduleTable->setObjectName(QStringLiteral("HealthModuleTable"));
    m_moduleTable->setAccessibleName(QStringLiteral("Health per module"));
    m_moduleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_moduleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_moduleTable->setWordWrap(false);
    m_moduleTable->verticalHeader()->hide();
    m_moduleTable->horizontalHeader()->setAccessibleName(QStringLiteral("Module health column titles"));
    m_moduleTable->verticalHeader()->setAccessibleName(QStringLiteral("Module health row numbers"));
    m_moduleTable->horizontalHeader()->setStretchLastSection(true);
    m_moduleTable->setModel(m_modules);
    m_stackedPages->addWidget(m_moduleTable);
    update();
}

bool HealthPage::showsHealth() const
{
    return built().m_stackedPages->currentIndex() == 1;
}

QString HealthPage::systemText(const LastHealth& health)
{
    if (!health.system())
        return QString();
    const SystemHealth& system = *health.system();
    // Parts the listing lacks are left out: charge 95 and state "Idle" without a health value give
    // "charge 95 %; Idle".
    QStringList parts;
    if (system.chargePercent)
        parts.append(QStringLiteral("charge %1 %").arg(*system.chargePercent));
    if (system.healthPercent)
        parts.append(QStringLiteral("health %1 %").arg(*system.healthPercent));
    if (!system.state.isEmpty())
        parts.append(system.state);
    return parts.join(QStringLiteral("; "));
}

void HealthPage::update()
{
    if (!m_stackedPages)
        return; // made up to date when made
    m_system->setText(systemText(m_health));
    const bool any = !m_health.isEmpty();
    // Goes on only when the page must switch, so the columns are sized as the table appears, and
    // widths the user sets stay through later readings.
    if (any == showsHealth())
        return;
    m_stackedPages->setCurrentIndex(any ? 1 : 0);
    if (any)
        m_moduleTable->resizeColumnsToContents();
}
