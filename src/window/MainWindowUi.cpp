/*
 * Builds the main window's complete widget tree in code, then hands selected parts of it to the
 * classes that fill and watch it. The helpers in the unnamed namespace each make one kind of
 * control with its object name and accessibility texts, and setup calls them from the toolbar down
 * to the status band, keeping in members the pointers needed later. Signals are not connected
 * here. The four const methods at the end copy those pointers into small structs, so setup has to
 * run before any of them is called. Creation order matters throughout: it sets the Tab order, the
 * order of splitter panes and which tab comes first.
 */
#include "MainWindowUi.h"

#include "core/console/CellSweepPlan.h"
#include "core/console/CommandCatalogue.h"
#include "core/console/Poller.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/SignalLamp.h"
#include "ui/pictures/PictureIndex.h"
#include "ui/replies/CapacityChart.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/widgets/FixedWidthFont.h"
#include "ui/widgets/InstalledFonts.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/ValueLabel.h"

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
// One caption serves as the visible text and the accessible name, and one hint as the tooltip and
// the accessible description, so what is seen and what is read aloud cannot drift apart.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        int picture)
{
    auto* button = new QToolButton(parent);
    // Only the picture's number is noted on the button at this point. The shared pictures are made
    // after the window, and the button gets its image then.
    PictureIndex::set(button, picture);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(hint);
    // The button can be reached with the Tab key, but a mouse click does not take the focus, so
    // the cursor stays in the command line while the operator clicks.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Builds on toolButton and overrides its look for the toolbar: picture above caption, and one
// fixed size, so the bar forms an even row whatever the caption length. A longer caption does not
// widen the button.
QToolButton* barButton(QToolBar* bar, const char* name, const QString& caption, const QString& hint,
                       int picture)
{
    auto* button = toolButton(bar, name, caption, hint, picture);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(68, 54);
    button->setIconSize(QSize(24, 24));
    // A copy of the button's font is changed and set back, so only the size differs and the family
    // still comes from the window.
    QFont font = button->font();
    font.setPixelSize(10); // the captions fit the 68-pixel buttons
    button->setFont(font);
    bar->addWidget(button);
    return button;
}

// QToolBar offers separators but no plain spacing, so an empty widget of fixed width stands in for
// it.
void addGap(QToolBar* bar, int width)
{
    auto* gap = new QWidget(bar);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
}

// Makes a caption whose text is shown literally. The format is set before the text, so a string
// that looks like markup is never interpreted as rich text.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Read with its caption by assistive technology, which hears each change.
ValueLabel* valueLabel(QWidget* parent, const char* name, const QString& caption, const QString& text)
{
    auto* l = new ValueLabel(caption, text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The two colours go into the palette roles Text and Base, which draw the characters and the area
// behind them. The rest of the palette is kept, so selection and scroll bars follow the platform.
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

// Wraps the content in a page of its own and returns that page, not the content. Adding the
// content to the layout makes the page its parent, so the tab widget owns the page and the page
// owns the content. Callers keep the page pointer to refer to the tab, and the content pointer to
// write into it.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption, QWidget* content, int picture)
{
    auto* p = new QWidget(tabs);
    // A negative number means a tab without a picture. The two console pages pass -1, while 0
    // would count as a real picture.
    if (picture >= 0)
        PictureIndex::set(p, picture);
    p->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Tabs appear in the order of these calls, and QTabWidget makes the first one added current.
    // The units page is therefore in front when the window opens, unless other code selects
    // another tab.
    tabs->addTab(p, caption);
    return p;
}
} // namespace

// Creates the controls from top to bottom and fills the members. It expects to be called once,
// with a QApplication already running, since fonts and widgets need one. The widgets are owned
// through their Qt parents, so the members are plain pointers that become invalid when the window
// is destroyed.
void MainWindowUi::setup(QMainWindow* window)
{
    window->setObjectName(QStringLiteral("ComPortMainForm"));
    window->setWindowTitle(QStringLiteral("QVL Battery-Viewer for Pylontec SC0500A-100S (H48050)"));
    const InstalledFonts installed(QFontDatabase::families());
    const FixedWidthFont fixedWidth(installed);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    // Without this test Qt would silently substitute some other family. The fallback replaces the
    // whole font, so the 8-point size and the style hint set above are dropped too and the
    // system's general font is used as it is.
    if (!installed.has(windowFont.family()))
        windowFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Child widgets inherit this font. Those that set their own, such as the command line and the
    // text views, keep theirs.
    window->setFont(windowFont);

    // Toolbar
    toolBar = new QToolBar(QStringLiteral("Main toolbar"), window);
    toolBar->setObjectName(QStringLiteral("MainToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    window->addToolBar(Qt::TopToolBarArea, toolBar);
    portSettingsButton = barButton(toolBar, "portSettingsButton", QStringLiteral("Port Settings"),
                                   QStringLiteral("Open Settings"), 16);
    lineConfigButton =
        barButton(toolBar, "lineConfigButton", QStringLiteral("Config"), QStringLiteral("Open Settings"), 16);
    connectButton = barButton(toolBar, "connectButton", QStringLiteral("Connect"),
                              QStringLiteral("Connect to Battery"), 120);
    disconnectButton = barButton(toolBar, "disconnectButton", QStringLiteral("Disconnect"),
                                 QStringLiteral("disconnect from Battery"), 168);
    // No port is open while the window is being built, so of the Connect and Disconnect pair only
    // Connect starts enabled.
    disconnectButton->setEnabled(false);
    addGap(toolBar, 8);
    saveButton =
        barButton(toolBar, "saveButton", QStringLiteral("Save"), QStringLiteral("Save Settings"), 49);
    loadButton = barButton(toolBar, "loadButton", QStringLiteral("Load"),
                           QStringLiteral("Load last saved Settings"), 157);
    addGap(toolBar, 40);
    closeButton =
        barButton(toolBar, "closeButton", QStringLiteral("Close"), QStringLiteral("Close Program"), 35);

    // The central area stacks three bands: the command panel, the hint line and the splitters.
    // Only the splitters are added with a stretch factor, so they take the height the other two
    // leave.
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
    commandCaption = label(commandPanel, "commandCaption", QStringLiteral("Command:  "));
    promptMark = new QLineEdit(QStringLiteral(">"), commandPanel);
    promptMark->setObjectName(QStringLiteral("promptMark"));
    promptMark->setAccessibleName(QStringLiteral("Command prompt"));
    promptMark->setReadOnly(true);
    promptMark->setFrame(false);
    // Read-only and skipped by the Tab key, so keyboard users go straight to the command line. A
    // click can still focus it.
    promptMark->setFocusPolicy(Qt::ClickFocus);
    promptMark->setFixedWidth(16);
    promptMark->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; }"));
    commandEdit = new QLineEdit(QStringLiteral("help"), commandPanel);
    commandEdit->setObjectName(QStringLiteral("commandEdit"));
    commandEdit->setAccessibleName(QStringLiteral("Command line"));
    commandEdit->setFont(fixedWidth.font(QStringLiteral("Consolas"), 16));
    commandEdit->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: #e0e0e0; }"));
    commandEdit->setMinimumWidth(260);
    // The caption has no ampersand, so the buddy adds no shortcut key. It does link the caption to
    // its field for assistive technology.
    commandCaption->setBuddy(commandEdit);
    catalogueBox = new QComboBox(commandPanel);
    catalogueBox->setObjectName(QStringLiteral("catalogueBox"));
    catalogueBox->setAccessibleName(QStringLiteral("Command catalogue"));
    catalogueBox->setToolTip(QStringLiteral("select command"));
    catalogueBox->setEditable(false);
    catalogueBox->setMaxVisibleItems(20);
    catalogueBox->setMinimumContentsLength(28);
    // The box is sized for 28 characters instead of its longest description, so a long catalogue
    // entry cannot widen the panel and with it the window's minimum width.
    catalogueBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The list shows the description, while the command travels along as the item's user data. An
    // index chosen in the box is therefore enough to find the text to send.
    for (const CatalogueEntry& entry : CommandCatalogue::entries())
        catalogueBox->addItem(entry.description, entry.command);
    // Adding the first item to an empty box selects it, so the selection is cleared after the
    // loop. The placeholder is visible only while the index is -1; clearing before the loop would
    // leave the first entry shown as if chosen.
    catalogueBox->setCurrentIndex(-1);
    catalogueBox->setPlaceholderText(QStringLiteral("select command"));
    sendButton =
        toolButton(commandPanel, "sendButton", QStringLiteral("Send"), QStringLiteral("send command"), 131);
    batteryDetailsButton = toolButton(commandPanel, "batteryDetailsButton", QStringLiteral("Battery Details"),
                                      QStringLiteral("get Battery details"), 14);
    infoButton = toolButton(commandPanel, "infoButton", QStringLiteral("Info"),
                            QStringLiteral("get general Device Information"), 65);
    statisticsButton = toolButton(commandPanel, "statisticsButton", QStringLiteral("Statistics"),
                                  QStringLiteral("get Battery Statistics"), 69);
    // These four come from toolButton without a size, so the panel's look is given here: caption
    // beside the picture, and a minimum height instead of a fixed size, so long captions fit.
    for (QToolButton* b : {sendButton, batteryDetailsButton, infoButton, statisticsButton}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(30);
    }
    // Off by default; the viewer then polls once after Connect.
    pollIntervalBox = new QSpinBox(commandPanel);
    pollIntervalBox->setObjectName(QStringLiteral("pollIntervalBox"));
    pollIntervalBox->setAccessibleName(QStringLiteral("Poll every N s"));
    pollIntervalBox->setToolTip(
        QStringLiteral("ask the battery again every N seconds (0: only once after Connect)"));
    pollIntervalBox->setRange(0, Poller::MaxIntervalS);
    pollIntervalBox->setPrefix(QStringLiteral("Poll every "));
    pollIntervalBox->setSuffix(QStringLiteral(" s"));
    // A spin box shows its special text at the minimum, here 0, in place of prefix, number and
    // suffix. So 0 reads "Poll once", and 5 reads "Poll every 5 s".
    pollIntervalBox->setSpecialValueText(QStringLiteral("Poll once"));
    // The new value is reported once editing ends, not at each key. Typing 60 would otherwise
    // first report 6 and so set a much shorter interval for a moment.
    pollIntervalBox->setKeyboardTracking(false);
    // Off by default; it rides on the polls.
    cellIntervalBox = new QSpinBox(commandPanel);
    cellIntervalBox->setObjectName(QStringLiteral("cellIntervalBox"));
    cellIntervalBox->setAccessibleName(QStringLiteral("Cells every N min"));
    cellIntervalBox->setToolTip(QStringLiteral(
        "with polling on, ask the cell tables (bat) every N minutes, one listing a poll (0: never)"));
    // Same pattern as the poll interval, but in minutes: the minimum 0 reads "Cells off", and the
    // upper bound comes from the sweep plan so that the box and the plan agree.
    cellIntervalBox->setRange(0, CellSweepPlan::MaxIntervalMin);
    cellIntervalBox->setPrefix(QStringLiteral("Cells every "));
    cellIntervalBox->setSuffix(QStringLiteral(" min"));
    cellIntervalBox->setSpecialValueText(QStringLiteral("Cells off"));
    cellIntervalBox->setKeyboardTracking(false);
    reconnectBox = new QCheckBox(QStringLiteral("Reconnect"), commandPanel);
    reconnectBox->setObjectName(QStringLiteral("reconnectBox"));
    reconnectBox->setAccessibleName(QStringLiteral("Reconnect"));
    reconnectBox->setToolTip(QStringLiteral("open the port again every 2 s when the device has gone"));
    useDatabaseBox = new QCheckBox(QStringLiteral("Use ORACLE DB"), commandPanel);
    useDatabaseBox->setObjectName(QStringLiteral("useDatabaseBox"));
    useDatabaseBox->setAccessibleName(QStringLiteral("Use ORACLE DB"));
    stackCaption = new QLabel(QStringLiteral("Stack"), commandPanel);
    stackBox = new QComboBox(commandPanel);
    stackBox->setObjectName(QStringLiteral("stackBox"));
    stackBox->setToolTip(
        QStringLiteral("whose readings the grid, the chart, History, Cells and Alarms show"));
    stackCaption->setBuddy(stackBox);
    // A child hidden explicitly stays hidden when its parent is shown, so the choice of stack does
    // not appear until other code shows both the caption and the box.
    stackCaption->hide();
    stackBox->hide();
    // The command line, the catalogue and the empty end of the row share the width in the ratio
    // 2:2:1. The other controls have no stretch factor and keep to their own size.
    commandLayout->addWidget(commandCaption);
    commandLayout->addWidget(promptMark);
    commandLayout->addWidget(commandEdit, 2);
    commandLayout->addWidget(catalogueBox, 2);
    commandLayout->addWidget(sendButton);
    commandLayout->addWidget(batteryDetailsButton);
    commandLayout->addWidget(infoButton);
    commandLayout->addWidget(statisticsButton);
    commandLayout->addSpacing(12);
    commandLayout->addWidget(pollIntervalBox);
    commandLayout->addWidget(cellIntervalBox);
    commandLayout->addWidget(reconnectBox);
    commandLayout->addSpacing(12);
    commandLayout->addWidget(useDatabaseBox);
    commandLayout->addWidget(stackCaption);
    commandLayout->addWidget(stackBox);
    commandLayout->addStretch(1);
    centralLayout->addWidget(commandPanel);

    // Hint line
    hintLabel = valueLabel(central, "hintLabel", QStringLiteral("Command description"),
                           QStringLiteral("select or enter a command"));
    hintLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centralLayout->addWidget(hintLabel);

    // Central area
    consoleSplitter = new QSplitter(Qt::Vertical, central);
    consoleSplitter->setObjectName(QStringLiteral("BottomSplitter"));
    // Dragging the handle stops at a pane's minimum size, so an operator cannot make the console
    // or the readings vanish by accident.
    consoleSplitter->setChildrenCollapsible(false);
    // A widget created with a splitter as parent becomes its next pane without an explicit call.
    // The reading area is thus pane 0 and the consoles, made later, pane 1; the stretch factors
    // set further down count on these positions.
    readingSplitter = new QSplitter(Qt::Horizontal, consoleSplitter);
    readingSplitter->setObjectName(QStringLiteral("TopVertSplitter"));
    readingSplitter->setChildrenCollapsible(false);
    capacityChart = new CapacityChart(readingSplitter);
    capacityChart->setObjectName(QStringLiteral("capacityChart"));

    auto* right = new QWidget(readingSplitter);
    right->setObjectName(QStringLiteral("ReadingPanel"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 0, 0, 0);
    rightLayout->setSpacing(2);

    auto* counters = new QWidget(right);
    counters->setObjectName(QStringLiteral("CounterPanel"));
    auto* countersLayout = new QHBoxLayout(counters);
    countersLayout->setContentsMargins(0, 0, 0, 0);
    cycleCaption = label(counters, "cycleCaption", QStringLiteral("Cycle Times:  "));
    cycleCountLabel =
        valueLabel(counters, "cycleCountLabel", QStringLiteral("Cycle Times"), QStringLiteral("0"));
    resetCaption = label(counters, "resetCaption", QStringLiteral("Reset Times:  "));
    resetCountLabel =
        valueLabel(counters, "resetCountLabel", QStringLiteral("Reset Times"), QStringLiteral("0"));
    // The minimum width leaves room for several digits, so the captions beside the counters do not
    // shift when 0 becomes a larger number.
    for (QLabel* l : {cycleCountLabel, resetCountLabel}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(50);
    }
    countersLayout->addWidget(cycleCaption);
    countersLayout->addWidget(cycleCountLabel);
    countersLayout->addSpacing(20);
    countersLayout->addWidget(resetCaption);
    countersLayout->addWidget(resetCountLabel);
    countersLayout->addStretch(1);
    rightLayout->addWidget(counters);

    // This panel and the export file panel are members because storeWidgets passes them on as a
    // whole. The counter panel is used only here and stays local.
    exportPanel = new QWidget(right);
    exportPanel->setObjectName(QStringLiteral("exportPanel"));
    auto* exportLayout = new QHBoxLayout(exportPanel);
    exportLayout->setContentsMargins(0, 0, 0, 0);
    exportButton = toolButton(exportPanel, "exportButton", QStringLiteral("Export (csv)"),
                              QStringLiteral("Export Table to CSV file"), 82);
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton->setIconSize(QSize(24, 24));
    // Disabled at first, as the grid holds no readings yet. The button is passed on through
    // storeWidgets.
    exportButton->setEnabled(false);
    quoteCaption = label(exportPanel, "quoteCaption", QStringLiteral("Field Delimeter:"));
    quoteEdit = new QLineEdit(QStringLiteral("'"), exportPanel);
    quoteEdit->setObjectName(QStringLiteral("quoteEdit"));
    quoteEdit->setAccessibleName(QStringLiteral("Field Delimiter Char"));
    quoteEdit->setToolTip(QStringLiteral("Field Delimiter Char"));
    // At most one character fits, but the field can also be emptied, so a reader of it has to cope
    // with an empty string.
    quoteEdit->setMaxLength(1);
    quoteEdit->setFixedWidth(28);
    quoteCaption->setBuddy(quoteEdit);
    autoExportBox = new QCheckBox(QStringLiteral("Auto Export"), exportPanel);
    autoExportBox->setObjectName(QStringLiteral("autoExportBox"));
    autoExportBox->setAccessibleName(QStringLiteral("Auto Export"));
    exportLayout->addWidget(exportButton);
    exportLayout->addSpacing(10);
    exportLayout->addWidget(quoteCaption);
    exportLayout->addWidget(quoteEdit);
    exportLayout->addSpacing(10);
    exportLayout->addWidget(autoExportBox);
    exportLayout->addStretch(1);
    rightLayout->addWidget(exportPanel);

    exportFilePanel = new QWidget(right);
    exportFilePanel->setObjectName(QStringLiteral("exportFilePanel"));
    auto* fileLayout = new QHBoxLayout(exportFilePanel);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    exportFileCaption = label(exportFilePanel, "exportFileCaption", QStringLiteral("Export File:  "));
    exportFileLabel =
        valueLabel(exportFilePanel, "exportFileLabel", QStringLiteral("Export File"), QStringLiteral("-"));
    // Lets the operator select the file name with the mouse and copy it; a plain label would not
    // allow that.
    exportFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLayout->addWidget(exportFileCaption);
    fileLayout->addWidget(exportFileLabel, 1);
    rightLayout->addWidget(exportFilePanel);

    readingPages = new QTabWidget(right);
    readingPages->setObjectName(QStringLiteral("readingPages"));
    readingPages->setIconSize(QSize(24, 24));
    batteryGrid = new ::BatteryGrid(readingPages);
    unitsPage = page(readingPages, "unitsPage", QStringLiteral("Battery Units Data"), batteryGrid, 14);
    infoView = textView(readingPages, "infoView", QStringLiteral("Battery Info"),
                        fixedWidth.font(QStringLiteral("Courier New"), 13), Qt::black, Qt::white);
    infoPage = page(readingPages, "infoPage", QStringLiteral("Battery Info"), infoView, 65);
    exportPreview =
        textView(readingPages, "exportPreview", QStringLiteral("Export File preview"),
                 fixedWidth.font(QStringLiteral("Consolas"), 13), Qt::black, QColor(0xE6, 0xE6, 0xE6));
    exportFilePage = page(readingPages, "exportFilePage", QStringLiteral("Export File"), exportPreview, 82);
    rightLayout->addWidget(readingPages, 1);

    // Made after the reading area, so that Tab reaches it last.
    consolePages = new QTabWidget(consoleSplitter);
    consolePages->setObjectName(QStringLiteral("consolePages"));
    const QFont consoleFont = fixedWidth.font(QStringLiteral("Consolas"), 13);
    replyConsole = textView(consolePages, "replyConsole", QStringLiteral("Konsole 1"), consoleFont, Qt::white,
                            Qt::black);
    replyConsolePage = page(consolePages, "replyConsolePage", QStringLiteral("Konsole 1"), replyConsole, -1);
    sessionConsole = textView(consolePages, "sessionConsole", QStringLiteral("Konsole 2"), consoleFont,
                              Qt::white, Qt::black);
    sessionConsolePage =
        page(consolePages, "sessionConsolePage", QStringLiteral("Konsole 2"), sessionConsole, -1);

    // The factors address panes by index and have no effect on a pane that does not exist, so they
    // are set after both splitters are filled. Extra width goes 3:2 to the chart and the reading
    // panel; of 100 extra pixels in height, about 65 go to the readings and 35 to the consoles.
    readingSplitter->setStretchFactor(0, 3);
    readingSplitter->setStretchFactor(1, 2);
    consoleSplitter->setStretchFactor(0, 65);
    consoleSplitter->setStretchFactor(1, 35);
    centralLayout->addWidget(consoleSplitter, 1);
    // The window takes ownership of the central widget, and with it of everything laid out inside.
    window->setCentralWidget(central);

    // Status band: the six lamps, then the latest device message.
    QStatusBar* status = window->statusBar();
    status->setObjectName(QStringLiteral("StatusBand"));
    status->setSizeGripEnabled(false);
    const QColor purple(128, 0, 128);
    ctsLamp = new SignalLamp(QStringLiteral("CTS"), purple, status);
    ringLamp = new SignalLamp(QStringLiteral("Ring"), QColor(255, 210, 0), status);
    dsrLamp = new SignalLamp(QStringLiteral("DSR"), purple, status);
    carrierLamp = new SignalLamp(QStringLiteral("RLSD"), purple, status);
    txLamp = new SignalLamp(QStringLiteral("Tx"), QColor(230, 0, 0), status);
    rxLamp = new SignalLamp(QStringLiteral("Rx"), QColor(230, 0, 0), status);
    // The four line lamps come first, then a gap, then the two traffic lamps, so line states and
    // data flow read as separate groups.
    for (SignalLamp* lamp : {ctsLamp, ringLamp, dsrLamp, carrierLamp})
        status->addWidget(lamp);
    auto* gap = new QWidget(status);
    gap->setFixedWidth(16);
    status->addWidget(gap);
    // They blink with every reply; the line lamps are told when they change.
    for (SignalLamp* lamp : {txLamp, rxLamp}) {
        lamp->setBlinksUntold(true);
        status->addWidget(lamp);
    }
    // Starts empty and takes the width the lamps leave, so a long message gets as much room as the
    // band has.
    statusLabel = valueLabel(status, "statusLabel", QStringLiteral("Status"), QString());
    status->addWidget(statusLabel, 1);
    // Wraps the label made just above, so it has to be created after it. The store, export and
    // settings structs all carry this one object, and their messages therefore share a single
    // line.
    statusLine = new StatusLine(statusLabel);
}

// Copies pointers only; the controls stay owned by the window. Named initialisers have to follow
// the order in which the struct declares its fields, so a new entry goes at the matching place.
// Before setup has run there are no controls to hand out.
SessionViews::Widgets MainWindowUi::sessionWidgets() const
{
    return {.replyConsole = replyConsole,
            .sessionConsole = sessionConsole,
            .readingPages = readingPages,
            .unitsPage = unitsPage,
            .infoPage = infoPage,
            .infoView = infoView,
            .batteryGrid = batteryGrid,
            .cycleCountLabel = cycleCountLabel,
            .resetCountLabel = resetCountLabel,
            .ctsLamp = ctsLamp,
            .ringLamp = ringLamp,
            .dsrLamp = dsrLamp,
            .carrierLamp = carrierLamp,
            .txLamp = txLamp,
            .rxLamp = rxLamp};
}

// The whole export panels are included beside the button, so their user can act on each as one
// unit. The check box for the database is also in settingsWidgets, so two classes work on the same
// control.
ReadingStoreViews::Widgets MainWindowUi::storeWidgets() const
{
    return {.batteryGrid = batteryGrid,
            .capacityChart = capacityChart,
            .useDatabaseBox = useDatabaseBox,
            .exportButton = exportButton,
            .exportPanel = exportPanel,
            .exportFilePanel = exportFilePanel,
            .statusLine = statusLine};
}

// The delimiter field is the input here; the file label, the preview and the status line are where
// an export can show its outcome.
ReadingsExport::Widgets MainWindowUi::exportWidgets() const
{
    return {.quoteEdit = quoteEdit,
            .exportFileLabel = exportFileLabel,
            .exportPreview = exportPreview,
            .statusLine = statusLine};
}

// Brings together the controls whose state belongs to the settings, including both splitters for
// their positions. The two interval boxes keep their ranges from setup, so a value set outside
// them is clamped by the spin box.
WindowSettings::Widgets MainWindowUi::settingsWidgets() const
{
    return {.useDatabaseBox = useDatabaseBox,
            .autoExportBox = autoExportBox,
            .pollIntervalBox = pollIntervalBox,
            .cellIntervalBox = cellIntervalBox,
            .reconnectBox = reconnectBox,
            .readingSplitter = readingSplitter,
            .consoleSplitter = consoleSplitter,
            .statusLine = statusLine};
}
