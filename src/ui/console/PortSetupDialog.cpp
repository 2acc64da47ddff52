/*
 * Builds the form for one port's settings and reads the choices back. The constructor fills the
 * fields from the settings passed in and also keeps those settings whole; settings() starts from
 * that copy and overwrites only what the form shows, so a value without a field passes through
 * unchanged. Edits of the port text go to portNameChanged(), which decides whether the line fields
 * can be used. OK closes the dialog without checking anything, so a bad speed first surfaces as an
 * exception when settings() is called.
 */
#include "PortSetupDialog.h"

#include "ground/AppError.h"
#include "core/console/NetworkPortAddress.h"
#include "ui/console/SerialPortList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The one name serves twice: findChild() can look the field up by it, and a screen reader speaks
// it.
QComboBox* makeCombo(QWidget* parent, const QStringList& items, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    combo->setObjectName(name);
    combo->setAccessibleName(name);
    return combo;
}
} // namespace

PortSetupDialog::PortSetupDialog(const ComPortSettings& current, QWidget* parent)
    : PortSetupDialog(current, new SerialPortList(), parent)
{
}

PortSetupDialog::PortSetupDialog(const ComPortSettings& current, SerialPortList* ports, QWidget* parent)
    : QDialog(parent), m_base(current), m_ports(ports)
{
    // From here the dialog owns the list and deletes it with its other children; the combo box
    // only refers to its model.
    m_ports->setParent(this);
    setWindowTitle(QStringLiteral("Setup"));
    setObjectName(QStringLiteral("PortSetupDialog"));
    auto* group = new QGroupBox(QStringLiteral(" Settings "), this);
    auto* form = new QFormLayout(group);

    m_port = makeCombo(group, {}, QStringLiteral("Port"));
    m_port->setEditable(true);
    m_port->setModel(m_ports); // editable: the edit shows a row's own name, the list both names
    m_port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_port->setInsertPolicy(QComboBox::NoInsert); // a typed name is used, not added to the list
    m_port->setToolTip(QStringLiteral("A serial device, or a console on the network: tcp://host:port "
                                      "(raw bridge) or rfc2217://host:port (telnet COM port)"));
    // Comes after setModel(), which selects a row of its own and would overwrite this text. In an
    // editable combo box the text need not match a row, so an unplugged device still shows.
    m_port->setCurrentText(current.port);
    m_refresh = new QPushButton(QStringLiteral("&Refresh"), group);
    m_refresh->setObjectName(QStringLiteral("RefreshBtn"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh port list"));
    m_refresh->setToolTip(QStringLiteral("List the serial ports again"));
    // Push buttons in a dialog are auto-default, so with the focus here Enter would press Refresh
    // rather than OK.
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // Refreshing resets the model, which can change the edit's text, so the name is saved
        // before and put back after.
        const QString typed = m_port->currentText();
        m_ports->refresh();
        m_port->setCurrentText(typed);
    });
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port, 1);
    portRow->addWidget(m_refresh);

    QStringList speeds;
    for (int rate : ComPortSettings::standardBaudRates())
        speeds << (rate == 0 ? QStringLiteral("Custom") : QString::number(rate));
    m_baud = makeCombo(group, speeds, QStringLiteral("Baud rate"));
    m_baud->setEditable(true);
    // A rate of 0 means the speed is held in customBaudRate. With baudRate 0 and customBaudRate
    // 250000 the field shows Custom, and settings() returns both values untouched if it is left
    // so.
    m_baud->setCurrentText(current.baudRate == 0 ? QStringLiteral("Custom")
                                                 : QString::number(current.baudRate));

    m_dataBits = makeCombo(group, {"5", "6", "7", "8"}, QStringLiteral("Data bits"));
    m_dataBits->setCurrentText(QString::number(current.dataBits));
    m_stopBits = makeCombo(group, {"1", "1.5", "2"}, QStringLiteral("Stop bits"));
    // The row number is the enum's value here, and settings() casts it back, so the items must
    // stay in the enum's order. The same holds for parity and flow control below.
    m_stopBits->setCurrentIndex(int(current.stopBits));
    m_parity = makeCombo(group, {"None", "Odd", "Even", "Mark", "Space"}, QStringLiteral("Parity"));
    m_parity->setCurrentIndex(int(current.parity));
    m_flow = makeCombo(group, {"Hardware", "Software", "None", "Custom"}, QStringLiteral("Flow control"));
    m_flow->setCurrentIndex(int(current.flowSummary()));
    connect(m_port, &QComboBox::currentTextChanged, this, &PortSetupDialog::portNameChanged);
    // The port text was set before the signal was connected, so the first state of the line fields
    // is worked out by hand.
    portNameChanged(current.port);

    // The label names the list for screen readers, which a row layout would not do.
    auto* portLabel = new QLabel(QStringLiteral("Port"), group);
    portLabel->setBuddy(m_port);
    form->addRow(portLabel, portRow);
    form->addRow(QStringLiteral("Baud rate"), m_baud);
    form->addRow(QStringLiteral("Data bits"), m_dataBits);
    form->addRow(QStringLiteral("Stop bits"), m_stopBits);
    form->addRow(QStringLiteral("Parity"), m_parity);
    form->addRow(QStringLiteral("Flow control"), m_flow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Runs at each change of the port text, typed or picked. A disabled combo box still reports its
// value, so settings() returns the line settings for a raw bridge too.
void PortSetupDialog::portNameChanged(const QString& name)
{
    const bool rawBridge = NetworkPortAddress::isRawBridgeName(name);
    for (QComboBox* field : {m_baud, m_dataBits, m_stopBits, m_parity, m_flow})
        field->setEnabled(!rawBridge);
}

ComPortSettings PortSetupDialog::settings() const
{
    ComPortSettings s = m_base;
    s.port = m_port->currentText().trimmed();
    const QString speed = m_baud->currentText().trimmed();
    if (speed.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        // Only the marker is set; customBaudRate keeps the value it had in the settings passed in.
        s.baudRate = 0;
    } else {
        bool ok = false;
        const int rate = speed.toInt(&ok);
        // Refuses empty text, letters, numbers too large for an int, and zero, which is reserved
        // as the mark of a custom speed.
        if (!ok || rate <= 0)
            throw AppError(QStringLiteral("'%1' is not a valid baud rate").arg(speed));
        // A typed speed found in the standard list is stored like a picked one. One that is not,
        // say 250000, becomes baudRate 0 with customBaudRate 250000.
        if (ComPortSettings::standardBaudRates().contains(rate)) {
            s.baudRate = rate;
        } else {
            s.baudRate = 0;
            s.customBaudRate = rate;
        }
    }
    s.dataBits = m_dataBits->currentText().toInt();
    s.stopBits = StopBits(m_stopBits->currentIndex());
    s.parity = Parity(m_parity->currentIndex());
    s.applyFlowSummary(FlowSummary(m_flow->currentIndex()));
    return s;
}
