/*
 * Builds the form for the serial line's details and carries values between its fields and a
 * SerialLineOptions. The constructor makes the fields through a few local helpers, fill() writes
 * the options into them and options() reads them back. A combo box keeps the enum's number as item
 * data, and selectData() and chosen() translate by that number, not by the text shown. Nothing
 * reaches the port from here: the buttons only end the dialog or emit wakeAsked(), and the caller
 * reads options() after an accept.
 */
#include "LineConfigDialog.h"

#include "ui/pictures/PictureIndex.h"
#include "ui/widgets/EnterEdit.h"
#include "ui/widgets/FixedWidthFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Windows packs a colour with blue highest and red lowest: 143 * 65536 + 104 * 256 + 69 = 9398341.
const QColor FieldColour(69, 104, 143); // 9398341 as the Windows colour value

QFont fieldFont()
{
    QFont font =
        FixedWidthFont(InstalledFonts(QFontDatabase::families())).font(QStringLiteral("Consolas"), 15);
    font.setBold(true);
    return font;
}

// The fixed width with right alignment lines the captions up against their fields. Where Arial is
// not installed, the style hint makes Qt look for another sans-serif font.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    label->setFont(font);
    label->setFixedWidth(202);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// An unset value, or one that is no item of the list, leaves the box on the entry it already
// shows. options() then returns that entry, not an unset value.
template <typename Enum> void selectData(QComboBox* combo, std::optional<Enum> value)
{
    if (!value)
        return;
    const int index = combo->findData(int(*value));
    if (index >= 0)
        combo->setCurrentIndex(index);
}

template <typename Enum> std::optional<Enum> chosen(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return std::nullopt;
    return Enum(combo->currentData().toInt());
}
} // namespace

LineConfigDialog::LineConfigDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LineConfigDialog"));
    setWindowTitle(QStringLiteral("QVLVavAvurir Settings"));
    resize(462, 501);

    auto* rows = new QWidget(this);
    auto* form = new QFormLayout(rows);
    form->setContentsMargins(6, 0, 22, 0);
    form->setVerticalSpacing(4);
    const QFont fieldsFont = fieldFont();
    // Hint, accessible name and buddy are set in one place, so each row gets them. The colon is
    // for the eye only: "Flow Control:" is announced as "Flow Control".
    const auto addRow = [&](const QString& text, QWidget* field, const QString& hint) {
        field->setToolTip(hint);
        field->setAccessibleName(QString(text).remove(QLatin1Char(':')));
        field->setMinimumHeight(26);
        QLabel* label = caption(text, rows);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    // The placeholder only shows while the field is empty and is no value: a field left empty
    // comes back from options() as empty text, not as "2048".
    const auto edit = [&](const char* name, const QString& placeholder) {
        auto* e = new EnterEdit(rows);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(placeholder);
        e->setAlignment(Qt::AlignRight);
        e->setFont(fieldsFont);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, FieldColour);
        e->setPalette(pal);
        return e;
    };
    // The number beside each text becomes the item's data, by which the box is read and set. Both
    // palette roles are coloured because styles differ in which one they draw a combo box's text
    // with.
    const auto combo = [&](const char* name, const QList<std::pair<QString, int>>& items) {
        auto* c = new QComboBox(rows);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(false);
        c->setMaxVisibleItems(3);
        c->setFont(fieldsFont);
        QPalette pal = c->palette();
        pal.setColor(QPalette::ButtonText, FieldColour);
        pal.setColor(QPalette::Text, FieldColour);
        c->setPalette(pal);
        for (const auto& [text, value] : items)
            c->addItem(text, value);
        c->installEventFilter(this);
        return c;
    };
    const auto check = [&](const char* name) {
        auto* c = new QCheckBox(rows);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    // The fields are created in the order of the rows, since Qt's default tab order follows
    // creation and Enter in a combo box moves along the same chain.
    terminatorEdit = edit("terminatorEdit", QStringLiteral("default: $$"));
    outputBufferSizeEdit = edit("outputBufferSizeEdit", QStringLiteral("2048"));
    // The pattern also matches empty text, so the field can be cleared. It keeps out signs and
    // letters but sets no upper limit.
    outputBufferSizeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), outputBufferSizeEdit));
    // No digits-only validator here, because the default -1 carries a sign.
    readIntervalEdit = edit("readIntervalEdit", QStringLiteral("-1"));
    addRow(QStringLiteral("Command End Chars:"), terminatorEdit,
           QStringLiteral("one or multiple characters that determine the end of returned data"));
    addRow(QStringLiteral("Output Buffer Size:"), outputBufferSizeEdit, QStringLiteral("default: 2048"));
    addRow(QStringLiteral("Read Interval Timeout:"), readIntervalEdit, QStringLiteral("default: -1"));

    auto* title = new QLabel(QStringLiteral("Flow Control Settings"), rows);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(22, 8, 0, 0);
    form->addRow(title);

    flowControlBox = combo("flowControlBox", {{"None", int(FlowSummary::None)},
                                              {"Hardware", int(FlowSummary::Hardware)},
                                              {"Software", int(FlowSummary::Software)}});
    // A second text for each entry, under a role of its own so that the number in Qt::UserRole
    // stays untouched. The rows are addressed by position, so a change in the order of the entries
    // must be made here too.
    flowControlBox->setItemData(0, QStringLiteral("fcNone"), Qt::UserRole + 1);
    flowControlBox->setItemData(1, QStringLiteral("fcHardware"), Qt::UserRole + 1);
    flowControlBox->setItemData(2, QStringLiteral("fcSoftware"), Qt::UserRole + 1);
    dtrControlBox = combo("dtrControlBox", {{"Enable", int(DtrControl::Enable)},
                                            {"Disable", int(DtrControl::Disable)},
                                            {"Handshake", int(DtrControl::Handshake)}});
    rtsControlBox = combo("rtsControlBox", {{"Enable", int(RtsControl::Enable)},
                                            {"Disable", int(RtsControl::Disable)},
                                            {"Handshake", int(RtsControl::Handshake)},
                                            {"Toggle", int(RtsControl::Toggle)}});
    // A combo box starts on the first item added; this one starts on Disable, the second, instead
    // of Enable.
    rtsControlBox->setCurrentIndex(1);
    dsrSensitivityBox = check("dsrSensitivityBox");
    ctsOutFlowBox = check("ctsOutFlowBox");
    dsrOutFlowBox = check("dsrOutFlowBox");
    continueAfterXoffBox = check("continueAfterXoffBox");
    xonXoffInBox = check("xonXoffInBox");
    xonXoffOutBox = check("xonXoffOutBox");
    addRow(QStringLiteral("Flow Control:"), flowControlBox, QString());
    addRow(QStringLiteral("Control DTR:"), dtrControlBox, QStringLiteral("default: Enable"));
    addRow(QStringLiteral("Control RTS:"), rtsControlBox, QString());
    addRow(QStringLiteral("DSR Sensitivity:"), dsrSensitivityBox, QStringLiteral("default: No"));
    addRow(QStringLiteral("Out CTS Flow:"), ctsOutFlowBox, QStringLiteral("default: No"));
    addRow(QStringLiteral("Out DSR Flow:"), dsrOutFlowBox, QStringLiteral("default: No"));
    addRow(QStringLiteral("Tx Continue on XOff:"), continueAfterXoffBox, QStringLiteral("default: No"));
    addRow(QStringLiteral("XOn XOff In:"), xonXoffInBox, QStringLiteral("default: No"));
    addRow(QStringLiteral("XOn XOff Out:"), xonXoffOutBox, QStringLiteral("default: No"));

    auto* bar = new QToolBar(this);
    bar->setFixedHeight(44);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(24, 24));
    const auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(24, 24));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        return b;
    };
    okButton = button("okButton", QStringLiteral("&Adjust"), QStringLiteral("Save Settings"));
    cancelButton = button("cancelButton", QStringLiteral("&Cancel"), QStringLiteral("Vorgang abbrechen"));
    // Only the numbers of the pictures are set here; WindowSettings::configure() shows the
    // pictures themselves, if it has them.
    PictureIndex::set(okButton, 20);
    PictureIndex::set(cancelButton, 27);
    wakeButton = button("wakeButton", QStringLiteral("&Wake console"),
                        QStringLiteral("Send the wake-up frame at 1200 baud, then ask again at the set speed "
                                       "(older modules sleep at 1200 baud until they get it)"));
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(wakeButton);
    bar->addWidget(spacer);
    bar->addWidget(okButton);
    bar->addWidget(cancelButton);
    connect(okButton, &QToolButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(wakeButton, &QToolButton::clicked, this, &LineConfigDialog::wakeAsked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 33, 0, 0);
    layout->addWidget(rows);
    layout->addStretch(1);
    layout->addWidget(bar);
    terminatorEdit->setFocus();
}

// Only the combo boxes have this filter installed. Return and the keypad's Enter step to the next
// field, and returning true ends the key there, so neither the box nor the dialog acts on it.
bool LineConfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Texts go in as they are, and a check box simply takes its flag. Combo boxes whose option is
// unset keep their present entry, which is the constructor's default on a new dialog.
void LineConfigDialog::fill(const SerialLineOptions& o)
{
    terminatorEdit->setText(o.terminator);
    outputBufferSizeEdit->setText(o.outputBufferSize);
    readIntervalEdit->setText(o.readIntervalTimeout);
    selectData(flowControlBox, o.flowControl);
    selectData(dtrControlBox, o.controlDtr);
    selectData(rtsControlBox, o.controlRts);
    dsrSensitivityBox->setChecked(o.dsrSensitivity);
    ctsOutFlowBox->setChecked(o.outCtsFlow);
    dsrOutFlowBox->setChecked(o.outDsrFlow);
    continueAfterXoffBox->setChecked(o.txContinueOnXoff);
    xonXoffInBox->setChecked(o.xonXoffIn);
    xonXoffOutBox->setChecked(o.xonXoffOut);
}

// Reads the fields as they stand, also after the dialog has closed, as long as the object lives.
// The texts are not parsed or checked for range here.
SerialLineOptions LineConfigDialog::options() const
{
    SerialLineOptions o;
    o.terminator = terminatorEdit->text();
    o.outputBufferSize = outputBufferSizeEdit->text();
    o.readIntervalTimeout = readIntervalEdit->text();
    o.flowControl = chosen<FlowSummary>(flowControlBox);
    o.controlDtr = chosen<DtrControl>(dtrControlBox);
    o.controlRts = chosen<RtsControl>(rtsControlBox);
    o.dsrSensitivity = dsrSensitivityBox->isChecked();
    o.outCtsFlow = ctsOutFlowBox->isChecked();
    o.outDsrFlow = dsrOutFlowBox->isChecked();
    o.txContinueOnXoff = continueAfterXoffBox->isChecked();
    o.xonXoffIn = xonXoffInBox->isChecked();
    o.xonXoffOut = xonXoffOutBox->isChecked();
    return o;
}
