#include "ui/widgets/FixedWidthFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

// Needs DejaVu Sans Mono (fonts-dejavu-core, which scripts/install-deps.sh installs).
class TestFixedWidthFont : public QObject
{
    Q_OBJECT
private slots:
    void choosesAmongTheInstalledFamilies_data();
    void choosesAmongTheInstalledFamilies();
    void everyFontOfThisMachineIsFixedPitch_data();
    void everyFontOfThisMachineIsFixedPitch();
};

void TestFixedWidthFont::choosesAmongTheInstalledFamilies_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("windowsFamily");
    QTest::addColumn<QString>("family"); // empty: the system's fixed font
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    QTest::newRow("installed and fixed-pitch") << QStringList{"DejaVu Sans", mono} << mono << mono;
    QTest::newRow("missing") << QStringList{"DejaVu Sans", mono} << "Consolas" << mono;
    // The requested family is present here, so being installed is not enough: its pitch decides.
    QTest::newRow("installed but proportional") << QStringList{"DejaVu Sans", mono} << "DejaVu Sans" << mono;
    // Qt may add the foundry in brackets to a family name; the font is expected under the plain
    // name.
    QTest::newRow("listed with its foundry") << QStringList{"DejaVu Sans Mono [PfEd]"} << mono << mono;
    // Behind the alias fontconfig may put a family Qt reports proportional.
    QTest::newRow("fontconfig's alias passed over") << QStringList{"Monospace", mono} << "Consolas" << mono;
    // The alias does not count as a candidate, so this list is as good as empty.
    QTest::newRow("no fixed-pitch family")
        << QStringList{"DejaVu Sans", "Monospace"} << "Consolas" << QString();
}

void TestFixedWidthFont::choosesAmongTheInstalledFamilies()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, windowsFamily);
    QFETCH(QString, family);
    const FixedWidthFont fixedWidth{InstalledFonts(installed)};
    const QFont font = fixedWidth.font(windowsFamily, 13);
    QCOMPARE(font.family(),
             family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : family);
    QCOMPARE(font.pixelSize(), 13);
    QVERIFY(font.fixedPitch());
    QCOMPARE(font.styleHint(), QFont::Monospace);
    // The real font is checked where the row names one; the system's own choice depends on the
    // machine.
    if (!family.isEmpty())
        QVERIFY(QFontInfo(font).fixedPitch());
}

void TestFixedWidthFont::everyFontOfThisMachineIsFixedPitch_data()
{
    QTest::addColumn<QString>("windowsFamily");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("Consolas") << "Consolas" << 16;
    QTest::newRow("Courier New") << "Courier New" << 13;
}

void TestFixedWidthFont::everyFontOfThisMachineIsFixedPitch()
{
    QFETCH(QString, windowsFamily);
    QFETCH(int, pixelSize);
    const FixedWidthFont fixedWidth{InstalledFonts(QFontDatabase::families())};
    // Fails on a machine without a usable fixed-pitch family, before the font checks below could
    // mislead.
    QVERIFY(!fixedWidth.standIn().isEmpty());
    const QFont font = fixedWidth.font(windowsFamily, pixelSize);
    const QFontInfo shown(font);
    QVERIFY2(shown.fixedPitch(), qPrintable(shown.family()));
    QCOMPARE(shown.pixelSize(), pixelSize);
    if (!QFontDatabase::families().contains(windowsFamily))
        QCOMPARE(shown.family(), fixedWidth.standIn());
}

// Font lookups need a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(TestFixedWidthFont)
#include "tst_fixedwidthfont.moc"
