// For bench_start: a second yardstick, the viewer's visible controls made
// plainly with Qt and nothing behind them: the same toolbar, command panel,
// chart area, grid with its filter row, pages, consoles and status band, in
// the same fonts, shown maximised. What the viewer costs beyond this is its
// own; what this costs beyond the label window is Qt's for such a window.
#include "StartProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Builds one window out of stock Qt widgets, shows it under a StartProbe and runs the event loop
// until the window is closed. The helpers each make one styled piece (icon, button, font, text
// view, bold label), and main() nests these by parent, from the window down through splitters,
// tabs and pages. Nothing is connected to a signal, so the controls answer the mouse and keyboard
// just as Qt makes them. The helpers use pixmaps, fonts and widgets, so they must run after main()
// has made the QApplication.
QIcon tile(int hue)
{
    QPixmap pixmap(24, 24);
    // A new pixmap starts with undefined content; without this fill the corners outside the
    // rounded square could show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromHsv(hue, 160, 200));
    painter.drawRoundedRect(QRectF(2, 2, 20, 20), 4, 4);
    return QIcon(pixmap);
}

// The parent owns the button, so callers keep the pointer just to place or restyle it. The text
// stands beside the icon until a caller changes that, as the toolbar loop in main() does.
QToolButton* button(QWidget* parent, const QString& text, int hue)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(tile(hue));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

// Sized in pixels, not points, so the text height does not follow the screen's logical DPI.
QFont fixed(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

// Colours go in through a changed copy of the widget's own palette, so the roles other than Text
// and Base keep their values.
QPlainTextEdit* textView(QWidget* parent, int pixelSize, const QColor& text, const QColor& base)
{
    auto* view = new QPlainTextEdit(parent);
    view->setReadOnly(true);
    view->setFont(fixed(pixelSize));
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    view->setPalette(palette);
    return view;
}

// Changes a copy of the label's own font, so family and size stay as Qt chose them.
QLabel* bold(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first and takes its child widgets with it
    // while Qt is still up.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QVL Battery-Viewer for Pylontec SC0500A-100S (H48050)"));

    auto* bar = new QToolBar(&window);
    bar->setMovable(false);
    window.addToolBar(bar);
    const QStringList captions = {"Port Settings", "Config", "Connect", "Disconnect",
                                  "Save",          "Load",   "Close"};
    for (int i = 0; i < captions.size(); ++i) {
        // The hue steps by 40 degrees per button: 0 for the first, 240 for the seventh, well
        // inside the 0 to 359 that fromHsv() takes. An eleventh caption would need a smaller step.
        QToolButton* b = button(bar, captions[i], i * 40);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(68, 54);
        QFont font = b->font();
        font.setPixelSize(10);
        b->setFont(font);
        bar->addWidget(b);
    }

    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    // Made without a parent; addLayout() further down hands the row to the column. Its widgets
    // name central as their parent themselves.
    auto* commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("Command:  "), central));
    auto* prompt = new QLineEdit(QStringLiteral(">"), central);
    prompt->setFixedWidth(16);
    commands->addWidget(prompt);
    auto* line = new QLineEdit(QStringLiteral("help"), central);
    line->setFont(fixed(16));
    // The stretch factors here, on the catalogue and on the closing spacer share the spare width
    // 2:2:1; the other controls have factor 0 and stay near their size hints.
    commands->addWidget(line, 2);
    auto* catalogue = new QComboBox(central);
    for (int i = 0; i < 59; ++i)
        catalogue->addItem(QStringLiteral("command %1 - what it does").arg(i));
    commands->addWidget(catalogue, 2);
    for (const char* caption : {"Send", "Battery Details", "Info", "Statistics"})
        commands->addWidget(button(central, QString::fromLatin1(caption), 200));
    for (const char* prefix : {"Poll every ", "Cells every "}) {
        auto* spin = new QSpinBox(central);
        spin->setPrefix(QString::fromLatin1(prefix));
        commands->addWidget(spin);
    }
    commands->addWidget(new QCheckBox(QStringLiteral("Reconnect"), central));
    commands->addWidget(new QCheckBox(QStringLiteral("Use ORACLE DB"), central));
    commands->addStretch(1);
    layout->addLayout(commands);
    layout->addWidget(new QLabel(QStringLiteral("select or enter a command"), central));

    auto* vertical = new QSplitter(Qt::Vertical, central);
    // A splitter takes in children in the order they are made with it as parent. So this pane
    // lands above the consoles, and below it the chart lands left of the right-hand column;
    // swapping the constructions would swap the panes.
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    auto* consoles = new QTabWidget(vertical);
    auto* chart = new QWidget(horizontal);
    auto* chartLayout = new QVBoxLayout(chart);
    QLabel* title = bold(chart, QStringLiteral("Battery Status"));
    // Starts from the label's present font, so the bold set by bold() stays while the size
    // changes.
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    chartLayout->addWidget(title, 0, Qt::AlignHCenter);
    chartLayout->addWidget(new QLabel(QStringLiteral("AH %    0  25  50  75  100"), chart));
    // Takes up the rest of the height, keeping title and scale at the top with an empty area below
    // them.
    chartLayout->addStretch(1);
    auto* right = new QWidget(horizontal);
    auto* rightLayout = new QVBoxLayout(right);
    auto* counters = new QHBoxLayout;
    counters->addWidget(new QLabel(QStringLiteral("Cycle Times:  "), right));
    counters->addWidget(bold(right, QStringLiteral("0")));
    counters->addWidget(new QLabel(QStringLiteral("Reset Times:  "), right));
    counters->addWidget(bold(right, QStringLiteral("0")));
    counters->addStretch(1);
    rightLayout->addLayout(counters);
    auto* exportRow = new QHBoxLayout;
    exportRow->addWidget(button(right, QStringLiteral("Export (csv)"), 300));
    exportRow->addWidget(new QLabel(QStringLiteral("Field Delimeter:"), right));
    exportRow->addWidget(new QLineEdit(QStringLiteral("'"), right));
    exportRow->addWidget(new QCheckBox(QStringLiteral("Auto Export"), right));
    exportRow->addStretch(1);
    rightLayout->addLayout(exportRow);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Export File:  "), right));
    fileRow->addWidget(new QLabel(QStringLiteral("-"), right), 1);
    rightLayout->addLayout(fileRow);

    auto* pages = new QTabWidget(right);
    pages->setIconSize(QSize(24, 24));
    auto* unitsPage = new QWidget(pages);
    auto* unitsLayout = new QVBoxLayout(unitsPage);
    auto* filters = new QHBoxLayout;
    for (int i = 0; i < 9; ++i)
        filters->addWidget(new QComboBox(unitsPage));
    unitsLayout->addLayout(filters);
    // Zero rows: the grid paints its nine headings and no cells. The page is the parent because
    // setModel() does not take ownership of a model.
    auto* model = new QStandardItemModel(0, 9, unitsPage);
    model->setHorizontalHeaderLabels({"Unit", "Volt", "Curr", "Tempr", "Base State", "Volt. State",
                                      "Curr. State", "Temp. State", "Coulomb"});
    auto* grid = new QTableView(unitsPage);
    grid->setModel(model);
    unitsLayout->addWidget(grid);
    pages->addTab(unitsPage, tile(10), QStringLiteral("Battery Units Data"));
    pages->addTab(textView(pages, 13, Qt::black, Qt::white), tile(60), QStringLiteral("Battery Info"));
    pages->addTab(textView(pages, 13, Qt::black, QColor(0xE6, 0xE6, 0xE6)), tile(90),
                  QStringLiteral("Export File"));
    // The factor 1 gives the tabs the height that the rows above them leave over.
    rightLayout->addWidget(pages, 1);
    consoles->addTab(textView(consoles, 13, Qt::white, Qt::black), QStringLiteral("Konsole 1"));
    consoles->addTab(textView(consoles, 13, Qt::white, Qt::black), QStringLiteral("Konsole 2"));
    layout->addWidget(vertical, 1);
    window.setCentralWidget(central);

    for (const char* lamp : {"CTS", "Ring", "DSR", "RLSD", "Tx", "Rx"})
        window.statusBar()->addWidget(new QLabel(QString::fromLatin1(lamp), &window));
    // An empty label with stretch takes the rest of the band, so the lamps stay packed at the
    // left.
    window.statusBar()->addWidget(new QLabel(&window), 1);

    // Made before the window is shown, so the probe has the window in hand from its first show on;
    // declared last, it is destroyed before the window.
    StartProbe probe(window);
    window.showMaximized();
    return QApplication::exec();
}
