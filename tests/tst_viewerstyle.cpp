/*
 * Checks when and from where ViewerStyle gets its icons, by putting it over a Fusion style that
 * counts the requests reaching it. The toolbar arrow must not be fetched until it is drawn, and
 * then once; the one other icon tried must come from the base style unchanged. Pictures are
 * compared with those of a separate, plain Fusion style.
 */
#include "ui/widgets/ViewerStyle.h"

#include <QApplication>
#include <QHash>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>

namespace {
// Fusion, counting what it is asked for.
class CountingStyle : public QProxyStyle
{
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // standardIcon is const, so the counter has to be mutable.
        ++asked[which];
        return QProxyStyle::standardIcon(which, option, widget);
    }
    mutable QHash<StandardPixmap, int> asked;
};

QImage picture(const QIcon& icon)
{
    // Asking for the pixmap is what makes an icon draw itself. The fixed size keeps two pictures
    // comparable.
    return icon.pixmap(QSize(16, 16)).toImage();
}
} // namespace

class TestViewerStyle : public QObject
{
    Q_OBJECT
private slots:
    void theToolbarArrowIsReadWhenFirstDrawn();
    void otherIconsAreTheBaseStyles();
    void theArrowFollowsTheWritingDirectionItWasAskedFor();
};

void TestViewerStyle::theToolbarArrowIsReadWhenFirstDrawn()
{
    auto* counting = new CountingStyle;
    // The style has to be set before the toolbar is built, since the toolbar takes its arrow icon
    // from it. QApplication then owns the style.
    QApplication::setStyle(new ViewerStyle(counting));
    QToolBar bar;
    // The name is internal to Qt, so the pointer is checked before use.
    auto* arrow = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(arrow);
    QVERIFY(!arrow->icon().isNull());
    QCOMPARE(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 0);

    const QImage drawn = picture(arrow->icon());
    QCOMPARE(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 1);
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    const QImage fusionArrow = picture(fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    // Two null images would compare equal and prove nothing.
    QVERIFY(!fusionArrow.isNull());
    QCOMPARE(drawn, fusionArrow);
    // Asked once, however often it is drawn.
    picture(arrow->icon());
    QCOMPARE(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 1);

    bar.setOrientation(Qt::Vertical);
    QCOMPARE(picture(arrow->icon()),
             picture(fusion->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton)));
}

void TestViewerStyle::otherIconsAreTheBaseStyles()
{
    auto* counting = new CountingStyle;
    const ViewerStyle style(counting);
    const QImage warning = picture(style.standardIcon(QStyle::SP_MessageBoxWarning));
    // The count is checked before the next line, which asks the counting style directly and so
    // raises it to 2.
    QCOMPARE(counting->asked.value(QStyle::SP_MessageBoxWarning), 1);
    QCOMPARE(warning, picture(counting->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, nullptr)));
}

void TestViewerStyle::theArrowFollowsTheWritingDirectionItWasAskedFor()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    const ViewerStyle style(QStyleFactory::create(QStringLiteral("fusion")));
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const QImage expected =
        picture(fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft));
    // If both directions gave the same arrow, the comparison below would pass even with the
    // direction ignored.
    QVERIFY(expected != picture(fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
    QCOMPARE(picture(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft)),
             expected);
}

QTEST_MAIN(TestViewerStyle)
#include "tst_viewerstyle.moc"
