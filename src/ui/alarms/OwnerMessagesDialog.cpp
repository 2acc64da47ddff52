/*
 * Builds a form of sending channels and converts between it and a NotifySetup. fill() writes a
 * setup into the widgets, setup() reads them back through NotifyOptions::parse, and accept()
 * checks that result before the dialog may close. The edited values live in the widgets, so
 * setup() can also be called before OK, as a test message needs. Sending the test is left to
 * whoever listens to testAsked, who reports its progress back through setTesting().
 */
#include "OwnerMessagesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The form must already be set on a widget, as group() does, since the edit takes that widget as
// its parent. The label serves as the accessible name too.
QLineEdit* field(QFormLayout* form, const QString& label, const QString& name, const QString& hint)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(label);
    form->addRow(label, edit);
    return edit;
}

// The box takes its parent from the layout, so the layout must be installed on the dialog
// beforehand. The form returned has the box as its parent widget, which field() relies on.
QFormLayout* group(QVBoxLayout* layout, const QString& title)
{
    auto* box = new QGroupBox(title, layout->parentWidget());
    layout->addWidget(box);
    return new QFormLayout(box);
}
} // namespace

OwnerMessagesDialog::OwnerMessagesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OwnerMessagesDialog"));
    setWindowTitle(QStringLiteral("Messages to the owner"));
    auto* layout = new QVBoxLayout(this);
    onBox = new QCheckBox(QStringLiteral("Send every alarm raised and cleared"), this);
    onBox->setObjectName(QStringLiteral("OwnerMessagesOnBox"));
    layout->addWidget(onBox);

    QFormLayout* ntfy = group(layout, QStringLiteral("ntfy"));
    ntfyEdit = field(ntfy, QStringLiteral("Topic"), QStringLiteral("NtfyEdit"), QStringLiteral("https://ntfy.sh/TOPIC"));
    ntfyTokenFileEdit = field(ntfy, QStringLiteral("Access token file"), QStringLiteral("NtfyTokenFileEdit"),
                              QStringLiteral("a file holding the token (optional)"));
    QFormLayout* webhook = group(layout, QStringLiteral("Webhook"));
    webhookEdit = field(webhook, QStringLiteral("Address"), QStringLiteral("WebhookEdit"),
                        QStringLiteral("https://host/path: one JSON object a message"));
    webhookSecretFileEdit = field(webhook, QStringLiteral("Secret file"), QStringLiteral("WebhookSecretFileEdit"),
                                  QStringLiteral("a file holding the X-Webhook-Secret (optional)"));
    QFormLayout* mail = group(layout, QStringLiteral("E-mail"));
    emailEdit = field(mail, QStringLiteral("To"), QStringLiteral("EmailEdit"), QStringLiteral("ADDRESS, ADDRESS"));
    smtpEdit = field(mail, QStringLiteral("Mail server"), QStringLiteral("SmtpEdit"),
                     QStringLiteral("smtp://host:587 (STARTTLS) or smtps://host:465"));
    smtpUserEdit = field(mail, QStringLiteral("Login"), QStringLiteral("SmtpUserEdit"), QString());
    smtpPasswordFileEdit = field(mail, QStringLiteral("Password file"), QStringLiteral("SmtpPasswordFileEdit"),
                                 QStringLiteral("a file holding the password"));
    smtpCaFileEdit = field(mail, QStringLiteral("Certificate authorities"), QStringLiteral("SmtpCaFileEdit"),
                           QStringLiteral("the system's"));
    fromEdit = field(mail, QStringLiteral("From"), QStringLiteral("FromEdit"), QStringLiteral("the login"));

    quietBox = new QSpinBox(this);
    quietBox->setObjectName(QStringLiteral("QuietBox"));
    quietBox->setAccessibleName(QStringLiteral("Quiet time"));
    quietBox->setRange(0, NotifyOptions::MaxQuietMin);
    // Prefix, number and suffix read as one sentence: a value of 30 gives "An alarm raised again
    // within 30 min is not sent again".
    quietBox->setPrefix(QStringLiteral("An alarm raised again within "));
    quietBox->setSuffix(QStringLiteral(" min is not sent again"));
    layout->addWidget(quietBox);

    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("OwnerMessagesProblem"));
    problemLabel->setStyleSheet(QStringLiteral("QLabel { color: #b00000; }"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();
    layout->addWidget(problemLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ActionRole keeps this button out of the box's accepted and rejected signals, so a click
    // emits testAsked and the dialog stays open.
    testButton = buttons->addButton(QStringLiteral("Send a test message"), QDialogButtonBox::ActionRole);
    testButton->setObjectName(QStringLiteral("TestMessageButton"));
    connect(testButton, &QPushButton::clicked, this, &OwnerMessagesDialog::testAsked);
    connect(buttons, &QDialogButtonBox::accepted, this, &OwnerMessagesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OwnerMessagesDialog::reject);
    layout->addWidget(buttons);
}

// Must cover the same fields as setup(): one left out here would come up blank, and setup() would
// then read the blank back as the owner's choice.
void OwnerMessagesDialog::fill(const NotifySetup& setup)
{
    const NotifyOptions& options = setup.channels;
    onBox->setChecked(setup.on);
    ntfyEdit->setText(options.ntfyUrl);
    ntfyTokenFileEdit->setText(options.ntfyTokenFile);
    webhookEdit->setText(options.webhookUrl);
    webhookSecretFileEdit->setText(options.webhookSecretFile);
    emailEdit->setText(options.emailTo.join(QStringLiteral(", ")));
    smtpEdit->setText(options.smtpUrl);
    smtpUserEdit->setText(options.smtpUser);
    smtpPasswordFileEdit->setText(options.smtpPasswordFile);
    smtpCaFileEdit->setText(options.smtpCaFile);
    fromEdit->setText(options.from);
    // QSpinBox clamps to its range, so a quiet time above NotifyOptions::MaxQuietMin shows as that
    // maximum, and setup() then gives the maximum back.
    quietBox->setValue(options.quietMin);
}

// The values go to the parser as text under their option names, which is why the quiet time
// becomes a string, 30 turning into "30". A new field needs its key here as well as its line in
// fill().
NotifySetup OwnerMessagesDialog::setup() const
{
    NotifySetup setup;
    setup.on = onBox->isChecked();
    // As the settings file and the logger's options give them.
    NotifyOptions::parse({{QStringLiteral("notify-ntfy"), ntfyEdit->text()},
                          {QStringLiteral("notify-ntfy-token-file"), ntfyTokenFileEdit->text()},
                          {QStringLiteral("notify-webhook"), webhookEdit->text()},
                          {QStringLiteral("notify-webhook-secret-file"), webhookSecretFileEdit->text()},
                          {QStringLiteral("notify-email"), emailEdit->text()},
                          {QStringLiteral("smtp"), smtpEdit->text()},
                          {QStringLiteral("smtp-user"), smtpUserEdit->text()},
                          {QStringLiteral("smtp-password-file"), smtpPasswordFileEdit->text()},
                          {QStringLiteral("smtp-ca-file"), smtpCaFileEdit->text()},
                          {QStringLiteral("notify-from"), fromEdit->text()},
                          {QStringLiteral("notify-quiet"), QString::number(quietBox->value())}},
                         setup.channels);
    return setup;
}

// An empty text hides the label, so accept() uses the same call to clear the problem of an earlier
// try.
void OwnerMessagesDialog::showProblem(const QString& text)
{
    problemLabel->setText(text);
    problemLabel->setVisible(!text.isEmpty());
}

void OwnerMessagesDialog::setTesting(bool testing)
{
    testButton->setEnabled(!testing);
    testButton->setText(testing ? QStringLiteral("Sending\u2026") : QStringLiteral("Send a test message"));
}

// The OK button ends up here. QDialog::accept(), which closes the dialog with the Accepted result,
// is called when no problem was found; otherwise it is skipped, and the dialog stays open with its
// fields as the owner left them.
void OwnerMessagesDialog::accept()
{
    NotifySetup chosen = setup();
    // Turned off, the channels may stay half given for later.
    const QString wrong = chosen.on ? NotifyOptions::checkToSend(chosen.channels) : QString();
    showProblem(wrong);
    if (wrong.isEmpty())
        QDialog::accept();
}
