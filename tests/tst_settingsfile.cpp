/*
 * Checks how settings text is parsed, written back and kept in the encoding it was found in. The
 * earlier tests build an IniFile that SettingsFile turns into port settings or program options;
 * the later ones use SettingsStorage, which gets a folder and does the loading and saving itself.
 * Reading the port starts from given settings and changes what the file names, while program
 * options fall back to fixed defaults. A file with a broken byte-order mark is refused for loading
 * and saving alike.
 */
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsFormats.h"
#include "core/settings/SettingsStorage.h"
#include "ground/AppError.h"
#include "ground/TextFileFormat.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void portKeys_data();
    void portKeys();
    void integers_data();
    void integers();
    void ownOptions_data();
    void ownOptions();
    void roundTripKeepsEveryPortSetting();
    void utf16WithoutMarkIsReadAndSavedInIt_data();
    void utf16WithoutMarkIsReadAndSavedInIt();
    void fileNotReadableForSureIsNeitherLoadedNorSaved();
};

namespace {
// Writes the bytes without line-end translation, so UTF-16 and CR LF text reaches the reader
// unchanged. The local QFile closes on return, which flushes the content before the caller opens
// the path. The file name matters: SettingsStorage is given just the folder and has to find this
// file in it.
QString fileWith(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
} // namespace

using Check = std::function<bool(const ComPortSettings&)>;
// Lets a std::function travel through a test table column. The macro has to stand at global scope,
// which is why the alias is outside the unnamed namespace.
Q_DECLARE_METATYPE(Check)

void TestSettingsFile::portKeys_data()
{
    // A row holds the lines to put under [ComPort] and a predicate on the result. Some predicates
    // rely on the starting values set in portKeys(), such as the custom speed 1234.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<Check>("check");
    // This flag is a word: yes is on and 1 is off. The useOracleDatabase rows further down work
    // the other way round, with numbers.
    QTest::newRow("DiscardNull=yes is on")
        << QByteArray("DiscardNull=yes") << Check([](auto& s) { return s.discardNull; });
    QTest::newRow("DiscardNull=1 is off")
        << QByteArray("DiscardNull=1") << Check([](auto& s) { return !s.discardNull; });
    QTest::newRow("trailing blank") << QByteArray("BaudRate=115200 ")
                                    << Check([](auto& s) { return s.baudRate == 115200; });
    // A speed that is not in the list becomes 9600; it is not taken over as a custom speed.
    QTest::newRow("unknown speed") << QByteArray("BaudRate=999")
                                   << Check([](auto& s) { return s.baudRate == 9600; });
    QTest::newRow("DataBits=9") << QByteArray("DataBits=9") << Check([](auto& s) { return s.dataBits == 8; });
    QTest::newRow("rts toggle") << QByteArray("FlowControl.ControlRTS=toggle")
                                << Check([](auto& s) { return s.controlRts == RtsControl::Toggle; });
    // The value is either the character itself or # with a decimal code, so A and #65 both give
    // 65. A lone # is the character with code 35.
    QTest::newRow("EventChar=A") << QByteArray("EventChar=A")
                                 << Check([](auto& s) { return s.eventChar == 65; });
    QTest::newRow("EventChar=#65") << QByteArray("EventChar=#65")
                                   << Check([](auto& s) { return s.eventChar == 65; });
    QTest::newRow("EventChar=#") << QByteArray("EventChar=#")
                                 << Check([](auto& s) { return s.eventChar == 35; });
    // Only the low eight bits remain: 300 - 256 = 44.
    QTest::newRow("EventChar=#300") << QByteArray("EventChar=#300")
                                    << Check([](auto& s) { return s.eventChar == 44; });
    QTest::newRow("EventChar=#x") << QByteArray("EventChar=#x")
                                  << Check([](auto& s) { return s.eventChar == 0; });
    QTest::newRow("EventChar=") << QByteArray("EventChar=")
                                << Check([](auto& s) { return s.eventChar == 0; });
    // An odd size goes down to the even number below it, 2049 to 2048.
    QTest::newRow("odd buffer size") << QByteArray("Buffer.OutputSize=2049")
                                     << Check([](auto& s) { return s.outputSize == 2048; });
    // A baudRate of 0 marks a custom speed. Without a CustomBaudRate line the speed is 9600, not
    // the 1234 the test starts from.
    QTest::newRow("custom without speed")
        << QByteArray("BaudRate=Custom")
        << Check([](auto& s) { return s.baudRate == 0 && s.customBaudRate == 9600; });
    QTest::newRow("custom with speed")
        << QByteArray("BaudRate=custom\nCustomBaudRate=250000")
        << Check([](auto& s) { return s.baudRate == 0 && s.customBaudRate == 250000; });
    // CustomBaudRate counts only together with BaudRate=Custom, so the starting 1234 stays.
    QTest::newRow("custom speed ignored without Custom")
        << QByteArray("BaudRate=300\nCustomBaudRate=250000")
        << Check([](auto& s) { return s.customBaudRate == 1234; });
    QTest::newRow("hardware summary")
        << QByteArray("FlowControl=Hardware")
        << Check([](auto& s) { return s.controlRts == RtsControl::Handshake && s.outCtsFlow; });
    // The summary is applied first and the single keys over it: Disable replaces the Handshake
    // that Hardware brought, while its CTS flag remains.
    QTest::newRow("details win over the summary")
        << QByteArray("FlowControl=Hardware\nFlowControl.ControlRTS=Disable")
        << Check([](auto& s) { return s.controlRts == RtsControl::Disable && s.outCtsFlow; });
    QTest::newRow("missing key keeps the value")
        << QByteArray("Parity=Odd") << Check([](auto& s) { return s.outDsrFlow && s.parity == Parity::Odd; });
    QTest::newRow("unreadable integer keeps the value")
        << QByteArray("Timeouts.WriteTotalConstant=abc")
        << Check([](auto& s) { return s.writeTotalConstant == 1000; });
    QTest::newRow("hexadecimal integer") << QByteArray("Timeouts.WriteTotalConstant=$10")
                                         << Check([](auto& s) { return s.writeTotalConstant == 16; });
    // A summary that is not recognised changes no flags, so the starting RtsControl::Enable
    // survives.
    QTest::newRow("unknown flow summary is Custom")
        << QByteArray("FlowControl=fast")
        << Check([](auto& s) { return s.controlRts == RtsControl::Enable; });
}

// The starting settings hold values the predicates can recognise, so a row can tell a value kept
// from before apart from one the reader filled in.
void TestSettingsFile::portKeys()
{
    QFETCH(QByteArray, lines);
    QFETCH(Check, check);
    QTemporaryDir dir;
    ComPortSettings current;
    current.customBaudRate = 1234;
    current.outDsrFlow = true;
    current.controlRts = RtsControl::Enable;
    const ComPortSettings s =
        SettingsFile::readPort(IniFile(fileWith(dir, "[ComPort]\n" + lines + "\n")), current);
    QVERIFY(check(s));
}

// Here -999 stands for a failed conversion, so no row can use it as a real value.
void TestSettingsFile::integers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -999 for unreadable
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-1" << -1;
    // Hexadecimal has three spellings, $, 0x and X; $1F is 1 * 16 + 15 = 31.
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("leading blanks") << "  7" << 7;
    QTest::newRow("empty") << "" << -999;
    QTest::newRow("letters") << "12a" << -999;
    // One above the largest 32-bit int, 2147483647. It must fail and not wrap round to a negative
    // number.
    QTest::newRow("too large") << "2147483648" << -999;
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
}

void TestSettingsFile::integers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(SettingsFormats::readInteger(text).value_or(-999), value);
}

// Rows name one key at most; the other columns hold the defaults, 745 for the splitter and "$$"
// for the end characters.
void TestSettingsFile::ownOptions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("useOracle");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("endChars");
    QTest::newRow("only Config") << QByteArray("[Config]\ncmdEndChar=##\n") << false << 745 << "##";
    // The flag is read as a number, and a word that is no number counts as off.
    QTest::newRow("yes reads as off")
        << QByteArray("[ORACLE]\nuseOracleDatabase=yes\n") << false << 745 << "$$";
    QTest::newRow("2 reads as on") << QByteArray("[oracle]\nuseOracleDatabase=2\n") << true << 745 << "$$";
    QTest::newRow("splitter") << QByteArray("[UI_Details]\nTopVertSplitter=300\n") << false << 300 << "$$";
    // A key that is present but empty gives an empty string; the default "$$" is for an absent
    // key.
    QTest::newRow("empty end chars") << QByteArray("[Config]\ncmdEndChar=\n") << false << 745 << "";
}

void TestSettingsFile::ownOptions()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, useOracle);
    QFETCH(int, top);
    QFETCH(QString, endChars);
    QTemporaryDir dir;
    const ProgramOptions o = SettingsFile::readProgram(IniFile(fileWith(dir, text)));
    QCOMPARE(o.useOracleDatabase, useOracle);
    QCOMPARE(o.topVertSplitter, top);
    QCOMPARE(o.bottomSplitter, 528);
    QCOMPARE(o.cmdEndChar, endChars);
    QVERIFY(!o.autoExport);
}

// Writes one set of settings, reads it back over default settings and compares the whole. A key
// left out on either side would come back as its default, so a new field needs a value here that
// differs from its default.
void TestSettingsFile::roundTripKeepsEveryPortSetting()
{
    QTemporaryDir dir;
    ComPortSettings s;
    s.port = "/dev/ttyACM3";
    // Must be 0, or the custom speed of 250000 would not be read back.
    s.baudRate = 0;
    s.customBaudRate = 250000;
    s.stopBits = StopBits::OneAndHalf;
    s.dataBits = 7;
    s.parity = Parity::Mark;
    s.eventChar = 200;
    s.discardNull = false;
    s.parityCheck = true;
    s.parityReplace = true;
    s.parityReplaceChar = '?';
    s.outputSize = 4096;
    s.inputSize = 1024;
    s.readInterval = 5;
    s.readTotalConstant = 6;
    s.readTotalMultiplier = 7;
    s.writeTotalConstant = 8;
    s.writeTotalMultiplier = 9;
    // Toggle belongs to no flow summary, so it returns only if the detailed key is written and
    // wins over the summary on reading.
    s.controlRts = RtsControl::Toggle;
    s.controlDtr = DtrControl::Handshake;
    s.dsrSensitivity = true;
    s.outCtsFlow = true;
    s.outDsrFlow = true;
    s.txContinueOnXoff = true;
    s.xonXoffIn = true;
    s.xonXoffOut = false;
    s.xoffChar = 1;
    s.xonChar = 2;
    const QString path = dir.filePath("QVLVAVAvurir.INI");
    IniFile out(path);
    SettingsFile::writePort(out, s);
    // Has to run before the path is opened again below, since the second IniFile reads from disk.
    out.save();
    const ComPortSettings back = SettingsFile::readPort(IniFile(path), ComPortSettings());
    QVERIFY(back == s);
}

void TestSettingsFile::utf16WithoutMarkIsReadAndSavedInIt_data()
{
    QTest::addColumn<bool>("little");
    QTest::newRow("little endian") << true;
    QTest::newRow("big endian") << false;
}

// Without a byte-order mark the encoding must be recognised from the content. A wrong guess would
// hide the existing sections, and the save would append second copies.
void TestSettingsFile::utf16WithoutMarkIsReadAndSavedInIt()
{
    QFETCH(bool, little);
    QTemporaryDir dir;
    // QStringEncoder writes no byte-order mark unless asked to, so the file starts directly with
    // the bracket.
    QStringEncoder utf16(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QByteArray old =
        utf16.encode(QString("[ORACLE]\r\nuseOracleDatabase=1\r\n[Config]\r\ncmdEndChar=##\r\n"));
    fileWith(dir, old);
    const SettingsStorage storage(dir.path());
    ProgramOptions options = storage.loadProgram();
    QVERIFY(options.useOracleDatabase);
    QCOMPARE(options.cmdEndChar, QString("##"));

    storage.savePort(ComPortSettings());
    // The second save works on the file the first one has just rewritten, so both have to keep the
    // encoding.
    storage.saveProgram(options, MonitorOptions());
    QFile file(storage.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const TextFileFormat format = TextFileFormat::detect(saved);
    QCOMPARE(format.encoding, little ? TextFileFormat::Encoding::Utf16LE : TextFileFormat::Encoding::Utf16BE);
    QVERIFY(!format.marked);
    // The sections were found, not appended again.
    const QString text = format.decode(saved);
    // The new autoExport line goes to the end of its own section, before [Config], and takes over
    // the CR LF line ends.
    QVERIFY(
        text.startsWith("[ORACLE]\r\nuseOracleDatabase=1\r\nautoExport=0\r\n[Config]\r\ncmdEndChar=##\r\n"));
    QCOMPARE(text.count("[ORACLE]"), 1);
    QCOMPARE(text.count("[Config]"), 1);
    QCOMPARE(storage.loadProgram().cmdEndChar, QString("##"));
}

// One stray FF shifts the UTF-16 pairs by a byte. Saving has to read the old content first, so it
// is refused with the same message as loading, and the file must stay byte for byte as it was.
void TestSettingsFile::fileNotReadableForSureIsNeitherLoadedNorSaved()
{
    QTemporaryDir dir;
    QStringEncoder utf16(QStringConverter::Utf16LE);
    // Half a byte-order mark in front of UTF-16LE.
    const QByteArray old = "\xFF" + QByteArray(utf16.encode(QString("[Config]\r\ncmdEndChar=##\r\n")));
    const QString path = fileWith(dir, old);
    const SettingsStorage storage(dir.path());
    // The message quotes the first three bytes: the stray FF, then 5B 00, which is the bracket in
    // UTF-16LE.
    const QString refusal =
        QString("Cannot read \"%1\": it begins with a broken byte-order mark (FF 5B 00)").arg(path);
    // QFAIL is reached only if nothing was thrown. Another exception type is not caught here and
    // would fail the test as well.
    try {
        storage.loadProgram();
        QFAIL("the file was read");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), refusal);
    }
    try {
        storage.savePort(ComPortSettings());
        QFAIL("the file was written");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), refusal);
    }
    QVERIFY_THROWS_EXCEPTION(AppError, storage.saveProgram(ProgramOptions(), MonitorOptions()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

// Runs without an application object, as these tests use neither an event loop nor widgets.
QTEST_APPLESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
