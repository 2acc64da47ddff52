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

    EnterEdit* terminatorEdit = nullptr;
    EnterEdit* outputBufferSizeEdit = nullptr;
    EnterEdit* readIntervalEdit = nullptr;
    QComboBox* flowControlBox = nullptr;
    QComboBox* dtrControlBox = nullptr;
    QComboBox* rtsControlBox = nullptr;
    QCheckBox* dsrSensitivityBox = nullptr;
    QCheckBox* ctsOutFlowBox = nullptr;
    QCheckBox* dsrOutFlowBox = nullptr;
    QCheckBox* continueAfterXoffBox = nullptr;
    QCheckBox* xonXoffInBox = nullptr;
    QCheckBox* xonXoffOutBox = nullptr;
    QToolButton* okButton = nullptr;
    QToolButton* cancelButton = nullptr;
    // Wakes a console that sleeps at 1200 baud; the dialog stays open.
    QToolButton* wakeButton = nullptr;

signals:
    void wakeAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
