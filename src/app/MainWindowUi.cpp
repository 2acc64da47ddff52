/*
 * Builds the main window's widget tree in one pass and stores the widgets that other code needs in
 * the members of MainWindowUi. The small helpers above setup() give buttons, labels, text views
 * and tab pages a uniform look, an object name and, where it matters, an accessible name. setup()
 * then works from top to bottom: toolbar, command row, hint line, the nested splitters with chart,
 * readings and consoles, and last the status band. Every widget gets a Qt parent, so the window
 * frees them all. No signals are connected here, and the buttons get no pictures.
 */
#include "MainWindowUi.h"

#include "../console/CommandCatalogue.h"
#include "../console/ConsoleView.h"
#include "../console/PeriodicPoll.h"
#include "../console/SignalLamp.h"
#include "../replies/CapacityChart.h"
#include "../storage/BatteryGrid.h"
#include "ValueLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// "Consolas" and "Courier New" are Windows fonts; elsewhere the monospace hint
// picks the system's fixed-width font.
QFont fixedFont(const QString& family, int pixelSize)
{
    // QFontInfo reports the font the system really matched, not the one asked for, so the test
    // below notices when the family is absent and a proportional font would take its place.
    // Console columns would not line up in such a font.
    QFont font(family);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Set last because the fallback replaces the whole font object, size included; a size set
    // earlier would be lost with it.
    font.setPixelSize(pixelSize);
    return font;
}

// Common base of the toolbar and panel buttons. The caption doubles as accessible name and the
// hint as tooltip and accessible description, so a change of either text reaches screen readers as
// well.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(hint);
    // Reachable with the Tab key, but a mouse click does not move the focus: clicking Send while
    // typing leaves the cursor in the command line.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Builds on toolButton() and adds the fixed format of the toolbar: picture above caption, all
// buttons equally large whatever the length of their text.
QToolButton* barButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint)
{
    auto* button = toolButton(bar, name, caption, hint);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(68, 54);
    button->setIconSize(QSize(24, 24));
    // Starts from a copy of the button's current font, so only the size changes and the family
    // stays the window's.
    QFont font = button->font();
    font.setPixelSize(10); // the captions fit the 68-pixel buttons
    button->setFont(font);
    bar->addWidget(button);
    return button;
}

// A QToolBar has no spacing item like that of a box layout, so an empty widget of fixed width
// keeps the button groups apart.
void addGap(QToolBar* bar, int width)
{
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
}

// For captions whose text stays as it is; texts that change at run time come from valueLabel()
// instead.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Read with its caption by assistive technology, which hears each change.
ValueLabel* valueLabel(QWidget* parent, const char* name, const QString& caption, const QString& text)
{
    auto* l = new ValueLabel(caption, text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Colours go through the palette: Text is the colour of the characters, Base the background behind
// them. The consoles pass white on black, the information view black on white.
ConsoleView* textView(QWidget* parent, const char* name, const QString& accessibleName, const QFont& font,
                      const QColor& text, const QColor& base)
{
    auto* view = new ConsoleView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setAccessibleName(accessibleName);
    view->setFont(font);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Base, base);
    view->setPalette(pal);
    return view;
}

// Wraps `content` in a page without margins and adds it as the last tab, so the order of the calls
// is the order of the tabs. The layout moves `content` from its first parent to the page. The page
// is returned, not the content, because setCurrentWidget() and indexOf() of the tab widget know
// only the page.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption, QWidget* content)
{
    auto* p = new QWidget(tabs);
    p->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    tabs->addTab(p, caption);
    return p;
}
} // namespace

// Must run before any member is used, as all of them are null until then. It is meant for one call
// per window: a second one would add another toolbar and overwrite the pointers to the first set
// of controls.
void MainWindowUi::setup(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("ComPortMainForm"));
    window->setWindowTitle(QStringLiteral("QVL Battery-Viewer for Pylontec SC0500A-100S (H48050)"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    // Without an exact match the system's general font is taken as it comes, with its own size;
    // the 8 points then no longer apply.
    if (!QFontInfo(windowFont).exactMatch())
        windowFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    window->setFont(windowFont);

    // Toolbar
    toolBar = new QToolBar(QStringLiteral("Main toolbar"), window);
    toolBar->setObjectName(QStringLiteral("MainToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    window->addToolBar(Qt::TopToolBarArea, toolBar);
    SettingsBtn =
        barButton(toolBar, "SettingsBtn", QStringLiteral("Port Settings"), QStringLiteral("Open Settings"));
    ConfigBtn = barButton(toolBar, "ConfigBtn", QStringLiteral("Config"), QStringLiteral("Open Settings"));
    ConnectBtn =
        barButton(toolBar, "ConnectBtn", QStringLiteral("Connect"), QStringLiteral("Connect to Battery"));
    DisconnectBtn = barButton(toolBar, "DisconnectBtn", QStringLiteral("Disconnect"),
                              QStringLiteral("disconnect from Battery"));
    // No port has been opened while the controls are being made, so there is nothing to disconnect
    // from yet.
    DisconnectBtn->setEnabled(false);
    addGap(toolBar, 8);
    SaveBtn = barButton(toolBar, "SaveBtn", QStringLiteral("Save"), QStringLiteral("Save Settings"));
    LoadSettingsBtn = barButton(toolBar, "LoadSettingsBtn", QStringLiteral("Load"),
                                QStringLiteral("Load last saved Settings"));
    addGap(toolBar, 40);
    CloseBtn = barButton(toolBar, "CloseBtn", QStringLiteral("Close"), QStringLiteral("Close Program"));

    auto* central = new QWidget(window);
    central->setObjectName(QStringLiteral("CentralArea"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(4, 2, 4, 0);
    centralLayout->setSpacing(2);

    // Command panel
    auto* commandPanel = new QWidget(central);
    commandPanel->setObjectName(QStringLiteral("CommandPanel"));
    auto* commandLayout = new QHBoxLayout(commandPanel);
    commandLayout->setContentsMargins(0, 2, 0, 2);
    RzLabel1 = label(commandPanel, "RzLabel1", QStringLiteral("Command:  "));
    // Only the prompt sign in front of the command line. Read-only, frameless and black like
    // CommandEdit, it looks like the start of the same console line; the click-only focus keeps it
    // out of the Tab order.
    RzEdit1 = new QLineEdit(QStringLiteral(">"), commandPanel);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setAccessibleName(QStringLiteral("Command prompt"));
    RzEdit1->setReadOnly(true);
    RzEdit1->setFrame(false);
    RzEdit1->setFocusPolicy(Qt::ClickFocus);
    RzEdit1->setFixedWidth(16);
    RzEdit1->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; }"));
    CommandEdit = new QLineEdit(QStringLiteral("help"), commandPanel);
    CommandEdit->setObjectName(QStringLiteral("CommandEdit"));
    CommandEdit->setAccessibleName(QStringLiteral("Command line"));
    CommandEdit->setFont(fixedFont(QStringLiteral("Consolas"), 16));
    CommandEdit->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: #e0e0e0; }"));
    CommandEdit->setMinimumWidth(260);
    // Links the caption to the field for assistive technology. The caption contains no '&', so the
    // link adds no keyboard shortcut.
    RzLabel1->setBuddy(CommandEdit);
    selCommandCB = new QComboBox(commandPanel);
    selCommandCB->setObjectName(QStringLiteral("selCommandCB"));
    selCommandCB->setAccessibleName(QStringLiteral("Command catalogue"));
    selCommandCB->setToolTip(QStringLiteral("select command"));
    selCommandCB->setEditable(false);
    selCommandCB->setMaxVisibleItems(20);
    // Together with the adjust policy below, this bases the preferred width on 28 characters
    // instead of the longest entry, so a long description in the catalogue cannot stretch the
    // command row.
    selCommandCB->setMinimumContentsLength(28);
    selCommandCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list shows the description, while the command itself travels as the item's user data;
    // read it with currentData() or itemData(), not from the text.
    for (const CatalogueEntry& entry : CommandCatalogue::entries())
        selCommandCB->addItem(entry.description, entry.command);
    // Adding the first item to an empty box selects it, so the selection is cleared after the
    // loop. Only with index -1 does the placeholder text appear.
    selCommandCB->setCurrentIndex(-1);
    selCommandCB->setPlaceholderText(QStringLiteral("select command"));
    SendCmdBtn =
        toolButton(commandPanel, "SendCmdBtn", QStringLiteral("Send"), QStringLiteral("send command"));
    BatteryDataBtn = toolButton(commandPanel, "BatteryDataBtn", QStringLiteral("Battery Details"),
                                QStringLiteral("get Battery details"));
    InfoBtn = toolButton(commandPanel, "InfoBtn", QStringLiteral("Info"),
                         QStringLiteral("get general Device Information"));
    StatsBtn = toolButton(commandPanel, "StatsBtn", QStringLiteral("Statistics"),
                          QStringLiteral("get Battery Statistics"));
    // The four command buttons share one format, with the text beside the picture; unlike the
    // toolbar buttons they grow with their caption.
    for (QToolButton* b : {SendCmdBtn, BatteryDataBtn, InfoBtn, StatsBtn}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(30);
    }
    // Off by default; the viewer then polls once after Connect.
    PollIntervalSpin = new QSpinBox(commandPanel);
    PollIntervalSpin->setObjectName(QStringLiteral("PollIntervalSpin"));
    PollIntervalSpin->setAccessibleName(QStringLiteral("Poll every N s"));
    PollIntervalSpin->setToolTip(
        QStringLiteral("ask the battery again every N seconds (0: only once after Connect)"));
    // The minimum has to stay 0: the special text set below replaces prefix, number and suffix
    // exactly at the minimum. So 0 reads "Poll once", while 5 reads "Poll every 5 s".
    PollIntervalSpin->setRange(0, PeriodicPoll::MaxIntervalS);
    PollIntervalSpin->setPrefix(QStringLiteral("Poll every "));
    PollIntervalSpin->setSuffix(QStringLiteral(" s"));
    PollIntervalSpin->setSpecialValueText(QStringLiteral("Poll once"));
    // The value is reported when editing ends or a step is made, not at each key. Typing 30
    // therefore never passes through an interval of 3 seconds.
    PollIntervalSpin->setKeyboardTracking(false);
    ReconnectCheck = new QCheckBox(QStringLiteral("Reconnect"), commandPanel);
    ReconnectCheck->setObjectName(QStringLiteral("ReconnectCheck"));
    ReconnectCheck->setAccessibleName(QStringLiteral("Reconnect"));
    ReconnectCheck->setToolTip(QStringLiteral("open the port again every 2 s when the device has gone"));
    UseOracleCheck = new QCheckBox(QStringLiteral("Use ORACLE DB"), commandPanel);
    UseOracleCheck->setObjectName(QStringLiteral("UseOracleCheck"));
    UseOracleCheck->setAccessibleName(QStringLiteral("Use ORACLE DB"));
    commandLayout->addWidget(RzLabel1);
    commandLayout->addWidget(RzEdit1);
    // The two fields and the stretch at the end of the row share the width left by the other items
    // as 2:2:1. Of 1000 free pixels the fields get about 400 each and the empty end 200.
    commandLayout->addWidget(CommandEdit, 2);
    commandLayout->addWidget(selCommandCB, 2);
    commandLayout->addWidget(SendCmdBtn);
    commandLayout->addWidget(BatteryDataBtn);
    commandLayout->addWidget(InfoBtn);
    commandLayout->addWidget(StatsBtn);
    commandLayout->addSpacing(12);
    commandLayout->addWidget(PollIntervalSpin);
    commandLayout->addWidget(ReconnectCheck);
    commandLayout->addSpacing(12);
    commandLayout->addWidget(UseOracleCheck);
    commandLayout->addStretch(1);
    centralLayout->addWidget(commandPanel);

    // Hint line
    HinweisLabel = valueLabel(central, "HinweisLabel", QStringLiteral("Command description"),
                              QStringLiteral("select or enter a command"));
    // Takes the full width of the window, so that descriptions of different length do not change
    // the layout.
    HinweisLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centralLayout->addWidget(HinweisLabel);

    // Central area
    BottomSplitter = new QSplitter(Qt::Vertical, central);
    BottomSplitter->setObjectName(QStringLiteral("BottomSplitter"));
    // Keeps the operator from dragging a pane down to nothing, where it would seem to have
    // vanished. The inner splitter needs the same setting of its own.
    BottomSplitter->setChildrenCollapsible(false);
    // A splitter takes in a widget as soon as it is created with the splitter as parent, so there
    // is no addWidget() here. The order of creation therefore decides the positions: this splitter
    // is the upper pane of BottomSplitter, and RzPageControl2, made later, the lower one.
    TopVertSplitter = new QSplitter(Qt::Horizontal, BottomSplitter);
    TopVertSplitter->setObjectName(QStringLiteral("TopVertSplitter"));
    TopVertSplitter->setChildrenCollapsible(false);
    // Created before the reading panel, which makes the chart the left pane.
    DBChart1 = new CapacityChart(TopVertSplitter);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));

    auto* right = new QWidget(TopVertSplitter);
    right->setObjectName(QStringLiteral("ReadingPanel"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 0, 0, 0);
    rightLayout->setSpacing(2);

    auto* counters = new QWidget(right);
    counters->setObjectName(QStringLiteral("CounterPanel"));
    auto* countersLayout = new QHBoxLayout(counters);
    countersLayout->setContentsMargins(0, 0, 0, 0);
    CycleTimeLabel = label(counters, "CycleTimeLabel", QStringLiteral("Cycle Times:  "));
    CycleTimesLabel =
        valueLabel(counters, "CycleTimesLabel", QStringLiteral("Cycle Times"), QStringLiteral("0"));
    ResetTimesLabel = label(counters, "ResetTimesLabel", QStringLiteral("Reset Times:  "));
    ResetTimeLabel =
        valueLabel(counters, "ResetTimeLabel", QStringLiteral("Reset Times"), QStringLiteral("0"));
    // Only the two values are bold, not their captions. The minimum width keeps the second counter
    // in place while the first grows from "0" to several digits.
    for (QLabel* l : {CycleTimesLabel, ResetTimeLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(50);
    }
    countersLayout->addWidget(CycleTimeLabel);
    countersLayout->addWidget(CycleTimesLabel);
    countersLayout->addSpacing(20);
    countersLayout->addWidget(ResetTimesLabel);
    countersLayout->addWidget(ResetTimeLabel);
    countersLayout->addStretch(1);
    rightLayout->addWidget(counters);

    ExportPanel1 = new QWidget(right);
    ExportPanel1->setObjectName(QStringLiteral("ExportPanel1"));
    auto* exportLayout = new QHBoxLayout(ExportPanel1);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    ExportBtn = toolButton(ExportPanel1, "ExportBtn", QStringLiteral("Export (csv)"),
                           QStringLiteral("Export Table to CSV file"));
    ExportBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ExportBtn->setIconSize(QSize(24, 24));
    // Stays disabled throughout setup(); other code has to enable it before an export can be
    // started by hand.
    ExportBtn->setEnabled(false);
    DelimiterLabel = label(ExportPanel1, "DelimiterLabel", QStringLiteral("Field Delimeter:"));
    FieldDelimEdit = new QLineEdit(QStringLiteral("'"), ExportPanel1);
    FieldDelimEdit->setObjectName(QStringLiteral("FieldDelimEdit"));
    FieldDelimEdit->setAccessibleName(QStringLiteral("Field Delimiter Char"));
    FieldDelimEdit->setToolTip(QStringLiteral("Field Delimiter Char"));
    // Limits the field to one character but does not demand one: the operator can empty it, so
    // code that reads the delimiter has to expect an empty text.
    FieldDelimEdit->setMaxLength(1);
    FieldDelimEdit->setFixedWidth(28);
    DelimiterLabel->setBuddy(FieldDelimEdit);
    AutoExpCheck = new QCheckBox(QStringLiteral("Auto Export"), ExportPanel1);
    AutoExpCheck->setObjectName(QStringLiteral("AutoExpCheck"));
    AutoExpCheck->setAccessibleName(QStringLiteral("Auto Export"));
    exportLayout->addWidget(ExportBtn);
    exportLayout->addSpacing(10);
    exportLayout->addWidget(DelimiterLabel);
    exportLayout->addWidget(FieldDelimEdit);
    exportLayout->addSpacing(10);
    exportLayout->addWidget(AutoExpCheck);
    exportLayout->addStretch(1);
    rightLayout->addWidget(ExportPanel1);

    InfoPanel2 = new QWidget(right);
    InfoPanel2->setObjectName(QStringLiteral("InfoPanel2"));
    auto* fileLayout = new QHBoxLayout(InfoPanel2);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    ExportFileCaption = label(InfoPanel2, "ExportFileCaption", QStringLiteral("Export File:  "));
    ExportfilenameLabel =
        valueLabel(InfoPanel2, "ExportfilenameLabel", QStringLiteral("Export File"), QStringLiteral("-"));
    // Lets the operator mark the file name with the mouse and copy it; a plain label would not
    // allow that.
    ExportfilenameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLayout->addWidget(ExportFileCaption);
    fileLayout->addWidget(ExportfilenameLabel, 1);
    rightLayout->addWidget(InfoPanel2);

    RzPageControl1 = new QTabWidget(right);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setIconSize(QSize(24, 24));
    // The leading `::` is needed because the member BatteryGrid hides the class of the same name
    // inside this struct.
    BatteryGrid = new ::BatteryGrid(RzPageControl1);
    UnitStatPage = page(RzPageControl1, "UnitStatPage", QStringLiteral("Battery Units Data"), BatteryGrid);
    // The tab widget is only the first parent of this view; page() moves it into its own page
    // right after.
    BatInfoSummaryEdit = textView(RzPageControl1, "BatInfoSummaryEdit", QStringLiteral("Battery Info"),
                                  fixedFont(QStringLiteral("Courier New"), 13), Qt::black, Qt::white);
    BatInfoPage = page(RzPageControl1, "BatInfoPage", QStringLiteral("Battery Info"), BatInfoSummaryEdit);
    ExportSynEdit = textView(RzPageControl1, "ExportSynEdit", QStringLiteral("Export File preview"),
                             fixedFont(QStringLiteral("Consolas"), 13), Qt::black, QColor(0xE6, 0xE6, 0xE6));
    ExportFileSheet = page(RzPageControl1, "ExportFileSheet", QStringLiteral("Export File"), ExportSynEdit);
    // The only item of the panel with a stretch factor, so the tabs receive the height that the
    // counter, export and file rows leave over.
    rightLayout->addWidget(RzPageControl1, 1);

    RzPageControl2 = new QTabWidget(BottomSplitter);
    RzPageControl2->setObjectName(QStringLiteral("RzPageControl2"));
    // Both consoles use the same font object, which keeps their columns and line heights equal.
    const QFont consoleFont = fixedFont(QStringLiteral("Consolas"), 13);
    ConsoleEdit = textView(RzPageControl2, "ConsoleEdit", QStringLiteral("Konsole 1"), consoleFont, Qt::white,
                           Qt::black);
    KonsoleSeite1 = page(RzPageControl2, "KonsoleSeite1", QStringLiteral("Konsole 1"), ConsoleEdit);
    Console2Edit = textView(RzPageControl2, "Console2Edit", QStringLiteral("Konsole 2"), consoleFont,
                            Qt::white, Qt::black);
    KonsoleSeite2 = page(RzPageControl2, "KonsoleSeite2", QStringLiteral("Konsole 2"), Console2Edit);

    // The index follows the order of creation: 0 is the chart, 1 the reading panel. Qt multiplies
    // the factor by the initial size of the pane, so 3 and 2 are weights and not an exact ratio of
    // widths.
    TopVertSplitter->setStretchFactor(0, 3);
    TopVertSplitter->setStretchFactor(1, 2);
    // Here 0 is the upper area with chart and readings, 1 the consoles. Creating another child of
    // either splitter earlier would shift these indexes.
    BottomSplitter->setStretchFactor(0, 65);
    BottomSplitter->setStretchFactor(1, 35);
    // Gives the splitter the remaining height, so enlarging the window benefits the chart, tables
    // and consoles rather than the command row.
    centralLayout->addWidget(BottomSplitter, 1);
    // The window takes ownership of `central` and with it of everything laid out inside.
    window->setCentralWidget(central);

    // Status band: the six lamps, then the latest device message.
    QStatusBar* status = window->statusBar();
    status->setObjectName(QStringLiteral("StatusBand"));
    status->setSizeGripEnabled(false);
    const QColor purple(128, 0, 128);
    CtsLed = new SignalLamp(QStringLiteral("CTS"), purple, status);
    RingLed = new SignalLamp(QStringLiteral("Ring"), QColor(255, 210, 0), status);
    DsrLed = new SignalLamp(QStringLiteral("DSR"), purple, status);
    RlsdLed = new SignalLamp(QStringLiteral("RLSD"), purple, status);
    TxLed = new SignalLamp(QStringLiteral("Tx"), QColor(230, 0, 0), status);
    RxLed = new SignalLamp(QStringLiteral("Rx"), QColor(230, 0, 0), status);
    // Widgets stand in the band in the order they are added: the four line signals first, then the
    // gap, then the two lamps for data traffic.
    for (SignalLamp* lamp : {CtsLed, RingLed, DsrLed, RlsdLed})
        status->addWidget(lamp);
    auto* gap = new QWidget(status);
    gap->setFixedWidth(16);
    status->addWidget(gap);
    status->addWidget(TxLed);
    status->addWidget(RxLed);
    // Messages belong in this label. QStatusBar::showMessage() would hide the lamps for as long as
    // its text is shown, since they are added as normal widgets.
    StatusMessage = valueLabel(status, "StatusMessage", QStringLiteral("Status"), QString());
    status->addWidget(StatusMessage, 1);
}
