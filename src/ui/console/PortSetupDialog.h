#pragma once

#include "core/console/ComPortSettings.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class SerialPortList;

// The port's setup dialog: port, speed, framing and flow control. The port and
// speed lists take typed values, so any device path and speed can be used, and
// a console on the network as tcp://host:port or rfc2217://host:port; the
// port list offers the devices and their stable names, and Refresh asks again.
// A raw network bridge (tcp://) keeps its own line settings, so the line's
// fields rest while one is chosen; their values are kept.
class PortSetupDialog : public QDialog
{
    Q_OBJECT
public:
    // Takes `ports` over; without one, the system's ports are listed.
    PortSetupDialog(const ComPortSettings& current, SerialPortList* ports, QWidget* parent = nullptr);
    explicit PortSetupDialog(const ComPortSettings& current, QWidget* parent = nullptr);

    // The settings with the dialog's six choices applied; throws on a speed
    // that is not a number.
    ComPortSettings settings() const;

    QComboBox* portCombo() const { return m_port; }
    QComboBox* baudCombo() const { return m_baud; }
    QComboBox* dataBitsCombo() const { return m_dataBits; }
    QComboBox* stopBitsCombo() const { return m_stopBits; }
    QComboBox* parityCombo() const { return m_parity; }
    QComboBox* flowCombo() const { return m_flow; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    void portNameChanged(const QString& name);

    ComPortSettings m_base;
    SerialPortList* m_ports;
    QComboBox* m_port;
    QPushButton* m_refresh;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_parity;
    QComboBox* m_flow;
};
