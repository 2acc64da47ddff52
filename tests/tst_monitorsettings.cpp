/*
 * Checks how monitor options are written to an INI file and read back. Most tests start from a
 * file with other sections, write options through IniFile, compare the raw bytes and then read the
 * options from a fresh IniFile, so that values come from disk and not from memory. The rule behind
 * the expected bytes is that options at their defaults add nothing to a file that lacks them,
 * while a key already present is updated even when its value returns to the default.
 */
#include "TestFiles.h"
#include "core/console/CellSweepPlan.h"
#include "core/settings/IniFile.h"
#include "core/settings/MonitorSettings.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// It holds none of the sections tested here and ends its lines with CRLF. Whatever a test expects
// to be added therefore follows at the end, with CRLF too.
const QByteArray Saved = "[ComPort]\r\nPort=/dev/ttyUSB0\r\n[Config]\r\ncmdEndChar=$$\r\n";

// Runs the whole way of a save: load the file at path, apply the options, store it, and return the
// bytes now on disk. Text already in the file is kept, so calling it twice on one path shows how a
// second save treats the first.
QByteArray writeAndRead(const QString& path, const MonitorOptions& options)
{
    IniFile ini(path);
    MonitorSettings::write(ini, options);
    ini.save();
    return readFile(path);
}

MonitorOptions monitor(int poll, bool reconnect)
{
    MonitorOptions options;
    options.pollInterval = poll;
    options.reconnect = reconnect;
    return options;
}
} // namespace

class TestMonitorSettings : public QObject
{
    Q_OBJECT
private slots:
    void defaultsLeaveTheFileAsItWas();
    void sectionIsWrittenOnceAnOptionIsOn_data();
    void sectionIsWrittenOnceAnOptionIsOn();
    void backToDefaultsIsWrittenToo();
    void readsValuesAndFallsBack_data();
    void readsValuesAndFallsBack();
    void alarmSectionOnlyOnceChanged_data();
    void alarmSectionOnlyOnceChanged();
    void ownLimitsAreWrittenEachOnceChanged();
    void cellIntervalOnlyOnceSet_data();
    void cellIntervalOnlyOnceSet();
};

void TestMonitorSettings::defaultsLeaveTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    writeFile(path, Saved);
    QCOMPARE(writeAndRead(path, MonitorOptions()), Saved);
    // Equal bytes could also come from rewriting the same text. hasChanges shows that the write
    // changed nothing in the first place.
    IniFile ini(path);
    MonitorSettings::write(ini, MonitorOptions());
    QVERIFY(!ini.hasChanges());
}

void TestMonitorSettings::sectionIsWrittenOnceAnOptionIsOn_data()
{
    QTest::addColumn<int>("poll");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<QByteArray>("section");
    // Polling and reconnect are written as a pair: one of them differing from its default brings
    // the other into the file with its default value.
    QTest::newRow("polling") << 5 << false << QByteArray("[Monitor]\r\npollInterval=5\r\nreconnect=0\r\n");
    QTest::newRow("reconnect") << 0 << true << QByteArray("[Monitor]\r\npollInterval=0\r\nreconnect=1\r\n");
    QTest::newRow("both") << 60 << true << QByteArray("[Monitor]\r\npollInterval=60\r\nreconnect=1\r\n");
}

void TestMonitorSettings::sectionIsWrittenOnceAnOptionIsOn()
{
    QFETCH(int, poll);
    QFETCH(bool, reconnect);
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    writeFile(path, Saved);
    // The old text must come through byte for byte, with the new section behind it.
    QCOMPARE(writeAndRead(path, monitor(poll, reconnect)), Saved + section);
    const MonitorOptions back = MonitorSettings::read(IniFile(path));
    QCOMPARE(back.pollInterval, poll);
    QCOMPARE(back.reconnect, reconnect);
}

void TestMonitorSettings::backToDefaultsIsWrittenToo()
{
    // Otherwise the next start would poll again.
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    // No file exists yet at this path, so the first call creates it. That is why the lines below
    // end in LF, not in CRLF as in the tests that start from Saved.
    writeAndRead(path, monitor(5, true));
    // The keys from the first save are set to 0, not removed and not left at 5 and 1.
    QCOMPARE(writeAndRead(path, MonitorOptions()), QByteArray("[Monitor]\npollInterval=0\nreconnect=0\n"));
    QVERIFY(MonitorSettings::read(IniFile(path)).isDefault());
}

void TestMonitorSettings::readsValuesAndFallsBack_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("poll");
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("no section") << QByteArray("[Config]\ncmdEndChar=$$\n") << 0 << false;
    // Section and key names match in any case, and the blanks around the number are ignored.
    QTest::newRow("values") << QByteArray("[monitor]\nPOLLINTERVAL= 7 \nReconnect=1\n") << 7 << true;
    // A leading $ marks a hexadecimal number: $1E is 16 + 14 = 30. For the flag, 2 counts as on
    // just like 1.
    QTest::newRow("hexadecimal, flag 2")
        << QByteArray("[Monitor]\npollInterval=$1E\nreconnect=2\n") << 30 << true;
    // Text that is no number gives the default, for the flag as well: "yes" does not switch it on.
    QTest::newRow("unreadable") << QByteArray("[Monitor]\npollInterval=often\nreconnect=yes\n") << 0 << false;
    QTest::newRow("negative") << QByteArray("[Monitor]\npollInterval=-5\n") << 0 << false;
    // Too large a value is brought down to the limit of 3600 and not replaced by the default 0. A
    // negative one, in the row above, ends at 0.
    QTest::newRow("beyond an hour") << QByteArray("[Monitor]\npollInterval=99999\n") << 3600 << false;
}

void TestMonitorSettings::readsValuesAndFallsBack()
{
    QFETCH(QByteArray, text);
    QFETCH(int, poll);
    QFETCH(bool, reconnect);
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    const MonitorOptions options = MonitorSettings::read(IniFile(writeFile(path, text)));
    QCOMPARE(options.pollInterval, poll);
    QCOMPARE(options.reconnect, reconnect);
}

void TestMonitorSettings::alarmSectionOnlyOnceChanged_data()
{
    QTest::addColumn<int>("spread");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("defaults") << 100 << false << QByteArray();
    // The spread threshold and the notify flag also go into the file together, once either differs
    // from 100 or off.
    QTest::newRow("threshold") << 50 << false << QByteArray("[Alarms]\r\ncellSpreadMv=50\r\nnotify=0\r\n");
    QTest::newRow("notifications") << 100 << true << QByteArray("[Alarms]\r\ncellSpreadMv=100\r\nnotify=1\r\n");
}

void TestMonitorSettings::alarmSectionOnlyOnceChanged()
{
    QFETCH(int, spread);
    QFETCH(bool, notify);
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    writeFile(path, Saved);
    MonitorOptions options;
    options.alarms.cellSpreadMv = spread;
    options.alarms.notify = notify;
    QCOMPARE(writeAndRead(path, options), Saved + section);
    const AlarmOptions back = MonitorSettings::read(IniFile(path)).alarms;
    QCOMPARE(back.cellSpreadMv, spread);
    QCOMPARE(back.notify, notify);
    // Unreadable or absurd values fall back within bounds.
    writeFile(path, "[Alarms]\ncellSpreadMv=lots\nnotify=maybe\n");
    QCOMPARE(MonitorSettings::read(IniFile(path)).alarms.cellSpreadMv, 100);
    QVERIFY(!MonitorSettings::read(IniFile(path)).alarms.notify);
    writeFile(path, "[Alarms]\ncellSpreadMv=999999\n");
    // 999999 is a readable number, so it is cut to the maximum, whereas "lots" above gave the
    // default of 100.
    QCOMPARE(MonitorSettings::read(IniFile(path)).alarms.cellSpreadMv, AlarmOptions::MaxCellSpreadMv);
}

void TestMonitorSettings::ownLimitsAreWrittenEachOnceChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    writeFile(path, Saved);
    MonitorOptions options;
    // The three values are the switch, the limit and its hysteresis. A limit that is on is written
    // as "3550,15", and a negative limit keeps its sign.
    options.alarms.limits[LimitKind::CellVoltageHigh] = {true, 3550, 15};
    options.alarms.limits[LimitKind::ModuleTemperatureLow] = {true, -5, 2};
    options.alarms.spreadHysteresisMv = 20;
    options.alarms.fullChargeDays = 0;
    // Only the four changed settings appear. The spread threshold and notify are at their defaults
    // and stay out, and the order is that of the writer, not that of the assignments above.
    QCOMPARE(writeAndRead(path, options),
             Saved +
                 "[Alarms]\r\ncellSpreadHysteresisMv=20\r\nfullChargeDays=0\r\ncellVoltageHighMv=3550,15\r\n"
                 "moduleTemperatureLowC=-5,2\r\n");
    const AlarmOptions back = MonitorSettings::read(IniFile(path)).alarms;
    // Comparing the whole struct also covers the limits that are not in the file: they must read
    // back as they were by default.
    QCOMPARE(back, options.alarms);
    // Switched off again, it stays in the file as off.
    options.alarms.limits[LimitKind::CellVoltageHigh].on = false;
    QVERIFY(writeAndRead(path, options).contains("cellVoltageHighMv=off\r\n"));
    QVERIFY(!MonitorSettings::read(IniFile(path)).alarms.limits[LimitKind::CellVoltageHigh].on);
    // A garbled or absurd limit is off; a hysteresis left out is the proposed one.
    writeFile(path, "[Alarms]\ncellVoltageLowMv=lots\ncellTemperatureHighC=500\nchargeLowPercent=15\n"
                    "fullChargeDays=9999\n");
    // The two kinds of excess are treated differently: 9999 days are cut to the maximum, but a
    // temperature limit of 500 is switched off altogether. The single number 15 is a valid limit
    // and gets the hysteresis 5.
    const AlarmOptions read = MonitorSettings::read(IniFile(path)).alarms;
    QCOMPARE(read.fullChargeDays, AlarmOptions::MaxFullChargeDays);
    QVERIFY(!read.limits[LimitKind::CellVoltageLow].on);
    QVERIFY(!read.limits[LimitKind::CellTemperatureHigh].on);
    QCOMPARE(read.limits[LimitKind::ChargeLow], (AlarmLimit{true, 15, 5}));
}

void TestMonitorSettings::cellIntervalOnlyOnceSet_data()
{
    QTest::addColumn<int>("poll");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QByteArray>("section");
    QTest::newRow("off") << 0 << 0 << QByteArray();
    // The cell interval stands apart from the polling pair: set alone, it brings neither
    // pollInterval nor reconnect into the section.
    QTest::newRow("cells alone") << 0 << 15 << QByteArray("[Monitor]\r\ncellInterval=15\r\n");
    QTest::newRow("with polling") << 5 << 10
                                  << QByteArray("[Monitor]\r\npollInterval=5\r\nreconnect=0\r\ncellInterval=10\r\n");
}

void TestMonitorSettings::cellIntervalOnlyOnceSet()
{
    QFETCH(int, poll);
    QFETCH(int, cells);
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    writeFile(path, Saved);
    MonitorOptions options = monitor(poll, false);
    options.cellInterval = cells;
    QCOMPARE(writeAndRead(path, options), Saved + section);
    QCOMPARE(MonitorSettings::read(IniFile(path)).cellInterval, cells);
    // Once in the file, switching it off is written too.
    if (cells > 0) {
        // The row with 0 cells skips this part, since its file has no such key to switch off.
        options.cellInterval = 0;
        QVERIFY(writeAndRead(path, options).contains("cellInterval=0"));
        QCOMPARE(MonitorSettings::read(IniFile(path)).cellInterval, 0);
    }
    writeFile(path, "[Monitor]\ncellInterval=-3\n");
    QCOMPARE(MonitorSettings::read(IniFile(path)).cellInterval, 0);
    writeFile(path, "[Monitor]\ncellInterval=100000\n");
    // The upper bound comes from CellSweepPlan, so changing it there moves the expected value
    // along.
    QCOMPARE(MonitorSettings::read(IniFile(path)).cellInterval, CellSweepPlan::MaxIntervalMin);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestMonitorSettings)
#include "tst_monitorsettings.moc"
