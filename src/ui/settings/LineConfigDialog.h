#pragma once

#include "core/settings/SerialLineOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QToolButton;
class EnterEdit;

// "QVLVavAvurir Settings": the serial-line details the port setup dialog does
// not offer. It only shows and collects values; the window applies them.
class LineConfigDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LineConfigDialog(QWidget* parent = nullptr);

    void fill(const SerialLineOptions& options);
    SerialLineOptions options() const;

    EnterEdit* CmdEndCharEdit = nullptr;
    EnterEdit* OutputBufferSizeEdit = nullptr;
    EnterEdit* ReadIntervalTimeoutEdit = nullptr;
    QComboBox* FlowControlSel = nullptr;
    QComboBox* ControlDTRSel = nullptr;
    QComboBox* ControlRTSSel = nullptr;
    QCheckBox* DSRSensitivityCheck = nullptr;
    QCheckBox* OutCTSFlowCheck = nullptr;
    QCheckBox* OutDSRFlowCheck = nullptr;
    QCheckBox* TxContinueOnXOffCeck = nullptr;
    QCheckBox* XOnXOffInCheck = nullptr;
    QCheckBox* XOnXOffOutCheck = nullptr;
    QToolButton* OKBtn = nullptr;
    QToolButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
