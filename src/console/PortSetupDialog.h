#pragma once

#include "ComPortSettings.h"

#include <QDialog>

class QComboBox;

// The port's setup dialog: port, speed, framing and flow control. The port and
// speed lists take typed values, so any device path and speed can be used.
class PortSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PortSetupDialog(const ComPortSettings& current, const QStringList& systemPorts,
                    QWidget* parent = nullptr);

    // The settings with the dialog's six choices applied; throws on a speed
    // that is not a number.
    ComPortSettings settings() const;

    QComboBox* portCombo() const { return m_port; }
    QComboBox* baudCombo() const { return m_baud; }
    QComboBox* dataBitsCombo() const { return m_dataBits; }
    QComboBox* stopBitsCombo() const { return m_stopBits; }
    QComboBox* parityCombo() const { return m_parity; }
    QComboBox* flowCombo() const { return m_flow; }

private:
    ComPortSettings m_base;
    QComboBox* m_port;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_parity;
    QComboBox* m_flow;
};
