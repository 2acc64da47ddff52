#pragma once

#include "core/settings/NotifySettings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Messages to the owner": whether the viewer sends its alarms, and where:
// an ntfy topic, a webhook, e-mail. Secrets are named as files, never typed
// in. It only shows and collects the settings; a problem with them is shown
// in the dialog, which then stays open.
class OwnerMessagesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OwnerMessagesDialog(QWidget* parent = nullptr);

    void fill(const NotifySetup& setup);
    NotifySetup setup() const;
    // Says what is wrong, or nothing.
    void showProblem(const QString& text);
    // The test button is off while a test message is on its way.
    void setTesting(bool testing);

    void accept() override;

    QCheckBox* onBox = nullptr;
    QLineEdit* ntfyEdit = nullptr;
    QLineEdit* ntfyTokenFileEdit = nullptr;
    QLineEdit* webhookEdit = nullptr;
    QLineEdit* webhookSecretFileEdit = nullptr;
    QLineEdit* emailEdit = nullptr;
    QLineEdit* smtpEdit = nullptr;
    QLineEdit* smtpUserEdit = nullptr;
    QLineEdit* smtpPasswordFileEdit = nullptr;
    QLineEdit* smtpCaFileEdit = nullptr;
    QLineEdit* fromEdit = nullptr;
    QSpinBox* quietBox = nullptr;
    QPushButton* testButton = nullptr;
    QLabel* problemLabel = nullptr;

signals:
    void testAsked();
};
