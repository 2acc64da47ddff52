/*
 * Checks the picture lists that ImageModule builds, their conversion to 16-bit colour, and the way
 * the window and the line dialog use them. The pictures are examined pixel by pixel, while the
 * widgets are checked by the icon they show and by the imageIndex property that records its place
 * in the list. A last test walks the widget tree and asks Qt's accessibility layer for the name of
 * each control, without using the pictures.
 */
#include "TestWindow.h"
#include "ui/pictures/ImageModule.h"
#include "ui/settings/LineConfigDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
// Counts a pixel as drawn when its alpha is above 128, so faint edges are left out. QImage::pixel
// gives ARGB whatever the image's format, which lets pictures be compared before and after a
// conversion.
int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return n;
}

// Asks the interface that assistive tools use, so a name derived by Qt, such as a button's text,
// counts as well as one set by hand. A widget without an interface gives an empty name.
QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Controls a person reaches or reads, by kind.
bool needsAName(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QLabel*>(w);
}

// Searches children at all depths but not top itself. Each entry gives object name and class,
// enough to find the control.
QStringList unnamed(QWidget* top)
{
    QStringList missing;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Qt's own parts (scroll bars, list popups) name themselves.
        if (!needsAName(w) || w->objectName().startsWith("qt_") || w->inherits("QComboBoxListView"))
            continue;
        if (accessibleName(w).trimmed().isEmpty())
            missing << QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    return missing;
}
} // namespace

class TestImages : public QObject
{
    Q_OBJECT
private slots:
    void usedIndicesGiveVisiblePictures();
    void listsHaveTheirSizesAndCounts();
    void highColourConversionKeepsPicturesAndOrder();
    void buttonsAndTabsCarryTheirPictures();
    void everyControlHasAnAccessibleName();
};

void TestImages::usedIndicesGiveVisiblePictures()
{
    const ImageModule images;
    QCOMPARE(images.buttonPictures.count(), 169);
    for (int index : ImageModule::drawnIndices()) {
        const QImage picture = images.buttonPictures.image(index);
        QCOMPARE(picture.size(), QSize(24, 24));
        // More than 60 of the 576 pixels must be drawn, so an empty or nearly empty picture fails,
        // and the index is printed.
        QVERIFY2(opaquePixels(picture) > 60, qPrintable(QString::number(index)));
        QVERIFY(opaquePixels(picture) < 24 * 24); // drawn transparently, not a filled square
    }
    // The pictures differ from each other.
    for (int a : ImageModule::drawnIndices())
        for (int b : ImageModule::drawnIndices())
            if (a < b)
                QVERIFY(images.buttonPictures.image(a) != images.buttonPictures.image(b));
}

void TestImages::listsHaveTheirSizesAndCounts()
{
    const ImageModule images;
    struct Expect
    {
        const ImageList* list;
        QSize size;
        int count;
    };
    for (const Expect& e :
         {Expect{&images.groupPictures, {24, 24}, 51}, Expect{&images.navigatorNewPictures, {24, 24}, 9},
          Expect{&images.navigatorPictures, {48, 24}, 10}, Expect{&images.smallPictures, {16, 16}, 58},
          Expect{&images.editorPictures, {32, 32}, 12}}) {
        QCOMPARE(e.list->size(), e.size);
        QCOMPARE(e.list->count(), e.count);
        QCOMPARE(e.list->image(0).size(), e.size);
        // The step by which the list grows, not the number of its pictures.
        QCOMPARE(e.list->allocBy(), 4);
    }
    QCOMPARE(images.customColours.size(), 16);
    QCOMPARE(images.customColours.first(), QString("ColorA=B4D6D1"));
}

void TestImages::highColourConversionKeepsPicturesAndOrder()
{
    ImageList list("test", {24, 24}, ImageList::ColorDepth::Bits32);
    // Each picture's colour tells its index: red is i * 5 and green 255 - i * 5, so picture 17 has
    // 85 and 170, and the last, 50, has 250 and 5. A picture that moved far in the conversion
    // would show the wrong colour.
    for (int i = 0; i < 51; ++i) {
        QImage picture(24, 24, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 20; ++x)
                picture.setPixel(x, y, qRgb(i * 5, 255 - i * 5, 128));
        list.add(picture);
    }
    // Taken before the call, because the conversion changes the list itself.
    const QImage before = list.image(17);
    ImageModule::convertToHighColour(list);
    QCOMPARE(list.count(), 51);
    QCOMPARE(list.depth(), ImageList::ColorDepth::Bits16WithMask);
    // RGB16 has no alpha channel, so the transparency that image() gives back below has to come
    // from the mask.
    QCOMPARE(list.stored(0).format(), QImage::Format_RGB16);
    for (int i = 0; i < 51; ++i) {
        const QColor inside = list.image(i).pixelColor(10, 10);
        // RGB16 keeps five bits of red and six of green, so colours come back rounded; the margin
        // of 8 is one step of red.
        QVERIFY(qAbs(inside.red() - i * 5) <= 8 && qAbs(inside.green() - (255 - i * 5)) <= 8);
        QCOMPARE(qAlpha(list.image(i).pixel(1, 1)), 0); // transparency kept by the mask
    }
    QCOMPARE(opaquePixels(list.image(17)), opaquePixels(before));

    const ImageModule images; // the module converts its own list when made
    QCOMPARE(images.groupPictures.depth(), ImageList::ColorDepth::Bits16WithMask);
    QCOMPARE(images.groupPictures.count(), 51);
}

void TestImages::buttonsAndTabsCarryTheirPictures()
{
    TestWindow f;
    const ImageModule images;
    f.window.setImageModule(&images);
    const std::pair<const char*, int> expected[] = {
        {"portSettingsButton", 16},    {"lineConfigButton", 16},        {"connectButton", 120}, {"disconnectButton", 168},
        {"saveButton", 49},        {"loadButton", 157}, {"closeButton", 35},    {"sendButton", 131},
        {"batteryDetailsButton", 14}, {"infoButton", 65},          {"statisticsButton", 69},    {"exportButton", 82}};
    for (const auto& [name, index] : expected) {
        auto* button = f.window.findChild<QToolButton*>(name);
        // A failed check returns here, so a button that was renamed is reported by name and not
        // dereferenced as null.
        QVERIFY2(button, name);
        QCOMPARE(button->property("imageIndex").toInt(), index);
        // Images of different formats compare as unequal, hence the same format on both sides.
        QCOMPARE(button->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32),
                 images.buttonPictures.image(index).convertToFormat(QImage::Format_ARGB32));
    }
    QTabWidget* tabs = f.ui().readingPages;
    // The same indices as the buttons for battery details, info, export and statistics above.
    const int tabIndices[] = {14, 65, 82, 69};
    for (int tab = 0; tab < 4; ++tab) {
        QCOMPARE(tabs->widget(tab)->property("imageIndex").toInt(), tabIndices[tab]);
        QVERIFY(!tabs->tabIcon(tab).isNull());
    }
    // Filled while the dialog is open and compared after it has closed. The zeros match neither
    // expected index, so the test also fails if the dialog never appears.
    int shownIndices[2] = {};
    // Has to be set before configureLine() opens the dialog. Inside, -1 stands for a button
    // without an icon, so a right index alone is not enough.
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dlg = static_cast<LineConfigDialog&>(d);
        shownIndices[0] = dlg.okButton->icon().isNull() ? -1 : dlg.okButton->property("imageIndex").toInt();
        shownIndices[1] = dlg.cancelButton->icon().isNull() ? -1 : dlg.cancelButton->property("imageIndex").toInt();
        return int(QDialog::Rejected);
    });
    f.window.configureLine();
    QCOMPARE(shownIndices[0], 20);
    QCOMPARE(shownIndices[1], 27);
}

void TestImages::everyControlHasAnAccessibleName()
{
    TestWindow f;
    QVERIFY(f.showOnScreen());
    // Joined into one text, so that a failure prints the names and not just the length of the
    // list.
    QCOMPARE(unnamed(&f.window).join(", "), QString());
    LineConfigDialog dialog;
    QCOMPARE(unnamed(&dialog), QStringList());
}

QTEST_MAIN(TestImages)
#include "tst_images.moc"
