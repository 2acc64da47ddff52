/*
 * Draws one table twice, with PlainToolTipDelegate and with QuickTextDelegate, and demands
 * identical images. A data row chooses alignment, row height, selection, focus, bold rows and
 * colours; the test builds one model from them and shows it in two views that differ in nothing
 * but the delegate. Any setting applied to one view must be applied to the other, or the images
 * differ for a reason that has nothing to do with the delegates.
 */
#include "ui/widgets/PlainToolTipDelegate.h"
#include "ui/widgets/QuickTextDelegate.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

class TestQuickTextDelegate : public QObject
{
    Q_OBJECT
private slots:
    void drawsCellsAsQtDoes_data();
    void drawsCellsAsQtDoes();
};

void TestQuickTextDelegate::drawsCellsAsQtDoes_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("rowHeight"); // odd and even spare heights round apart
    // Every other row bold, as a table marks one row among plain ones.
    QTest::addColumn<bool>("boldRows");
    // A background and a text colour of the model's own.
    QTest::addColumn<bool>("coloured");
    // Cast because the column was declared as int, and Qt Test insists on the declared type; the
    // test turns it back into Qt::Alignment.
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("left") << left << false << false << 23 << false << false;
    QTest::newRow("left, low rows") << left << false << false << 17 << false << false;
    QTest::newRow("left, even rows") << left << false << false << 18 << false << false;
    QTest::newRow("right, top") << int(Qt::AlignRight | Qt::AlignTop) << false << false << 23 << false << false;
    QTest::newRow("centred, bottom") << int(Qt::AlignHCenter | Qt::AlignBottom) << false << false << 18 << false
                                     << false;
    QTest::newRow("centred") << int(Qt::AlignCenter) << false << false << 17 << false << false;
    QTest::newRow("centred, even rows") << int(Qt::AlignCenter) << false << false << 24 << false << false;
    QTest::newRow("selected") << left << true << false << 17 << false << false;
    QTest::newRow("selected, focused") << left << true << true << 23 << false << false;
    QTest::newRow("bold rows") << right << false << false << 23 << true << false;
    QTest::newRow("bold rows, selected") << left << true << false << 17 << true << false;
    QTest::newRow("coloured") << right << false << false << 23 << false << true;
    QTest::newRow("coloured, bold rows") << left << false << false << 18 << true << true;
}

// The same table drawn by Qt and by the quick delegate: every pixel alike,
// texts that fit and texts Qt elides, a cell left empty, accents and symbols.
void TestQuickTextDelegate::drawsCellsAsQtDoes()
{
    QFETCH(int, alignment);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    QFETCH(int, rowHeight);
    QFETCH(bool, boldRows);
    QFETCH(bool, coloured);
    const QStringList texts = {"49871",
                               "Normal",
                               "17 Dec 2026 05:58:28",
                               "",
                               "-1200",
                               "\u00E9t\u00E9 \u00B0C",
                               "a text far too long for its narrow cell",
                               "87%"};
    QStandardItemModel model(4, int(texts.size()));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QStandardItem(texts[column]);
            item->setTextAlignment(Qt::Alignment(alignment));
            // Rows 1 and 3 turn bold. Row 1 is also the one selected below, so "bold rows,
            // selected" covers a cell that is both.
            if (boldRows && row % 2 == 1) {
                QFont bold;
                bold.setBold(true);
                item->setFont(bold);
            }
            if (coloured) {
                // Green runs 110, 140, 170, 200 down the rows, so neighbouring rows have different
                // backgrounds.
                item->setBackground(QColor(240, 110 + 30 * row, 60));
                item->setForeground(QColor(Qt::black));
            }
            // The model owns the item from here on.
            model.setItem(row, column, item);
        }
    }
    // Index 0 holds the plain delegate's image, index 1 the quick one's.
    QImage drawn[2];
    for (int quick = 0; quick < 2; ++quick) {
        // A new view for each pass, so no selection or focus carries over. The view is the
        // delegate's parent and deletes it, since setItemDelegate() takes no ownership.
        QTableView view;
        view.setModel(&model);
        if (quick)
            view.setItemDelegate(new QuickTextDelegate(&view));
        else
            view.setItemDelegate(new PlainToolTipDelegate(&view));
        // Set before the default size, which the header keeps within its minimum; otherwise the
        // rows of 17 pixels could come out taller.
        view.verticalHeader()->setMinimumSectionSize(rowHeight);
        view.verticalHeader()->setDefaultSectionSize(rowHeight);
        for (int column = 0; column < texts.size(); ++column)
            view.setColumnWidth(column, 90);
        // Eight columns of 90 make 720 pixels, so all of them fit.
        view.resize(900, 160);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (selected)
            view.selectRow(1);
        if (focused) {
            view.setFocus();
            view.setCurrentIndex(model.index(1, 1));
        }
        // Lets pending selection, focus and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        // The viewport alone: the headers are not drawn by the delegate.
        drawn[quick] = view.viewport()->grab().toImage();
    }
    QCOMPARE(drawn[1], drawn[0]);
}

QTEST_MAIN(TestQuickTextDelegate)
#include "tst_quicktextdelegate.moc"
