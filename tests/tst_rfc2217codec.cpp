/*
 * Checks a Telnet codec with the RFC 2217 COM port option against exact byte sequences. A codec
 * sends its opening and is then fed server bytes through decode(), which splits them into console
 * data and an answer for the server; encode() and setLine() cover the other direction. Negotiation
 * state lives inside the codec, so the tests build fresh ones, and the order of opening, agreement
 * and settings decides what comes out. The decoding rows are used twice, once whole and once cut
 * into pieces.
 */
#include "core/console/Rfc2217Codec.h"

#include <QTest>

namespace {
// Takes ints so that values above 127 can stand in a braced list; where char is signed, a list of
// char would reject them as narrowing. The cast keeps the low eight bits, so 255 becomes the byte
// 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The length comes from the compiler and counts embedded zeros, so "a\r\0b"_b holds four bytes.
// Building from the bare pointer would stop at the zero and give two.
QByteArray operator""_b(const char* text, size_t size)
{
    return QByteArray(text, qsizetype(size));
}

// A codec that has sent its opening, as the line does on connecting.
Rfc2217Codec opened()
{
    Rfc2217Codec codec;
    // The bytes are dropped, but the call matters: afterwards the codec takes the server's 253 0
    // or 253 44 as a reply to its own question and not as a new request to answer.
    codec.opening();
    return codec;
}

// The server's agreement to what the opening asked: binary both ways, COM port.
const QByteArray Agreed = bytes({255, 253, 0, 255, 251, 0, 255, 253, 44});
} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of its _data
// partner. The codecs are local to the slots, so no negotiation state passes from one test to the
// next.
class TestRfc2217Codec : public QObject
{
    Q_OBJECT
private slots:
    void openingAsksForBinaryAndTheComPort();
    void decodes_data();
    void decodes();
    void decodesTheSameHoweverThePiecesAreCut_data();
    void decodesTheSameHoweverThePiecesAreCut();
    void encodes_data();
    void encodes();
    void lineSettingsBecomeComPortCommands_data();
    void lineSettingsBecomeComPortCommands();
    void lineSettingsWaitForTheServersAgreement();
    void serverThatRefusesTheComPortGetsNoSettings();
    void serverConfirmationsAreRead();
};

// In Telnet 255 starts a command, 251 offers an option on the sender's side, 253 asks the peer to
// use one, and 252 and 254 are the matching refusals. The opening therefore offers binary (0) and
// COM port (44) and asks the server for binary.
void TestRfc2217Codec::openingAsksForBinaryAndTheComPort()
{
    Rfc2217Codec codec;
    QCOMPARE(codec.opening(), bytes({255, 251, 0, 255, 251, 44, 255, 253, 0}));
    QVERIFY(!codec.comPortAgreed());
    // Asked once: a second opening on the same connection says nothing.
    QCOMPARE(codec.opening(), QByteArray());
    // The server's agreement is no question: nothing to answer.
    QCOMPARE(codec.decode(Agreed).answer, QByteArray());
    QVERIFY(codec.comPortAgreed());
}

// The data column is what the console should see, answer what must go back to the server. The
// cut-up test uses the same rows, so a row must give the same joined output wherever its input is
// split.
void TestRfc2217Codec::decodes_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("plain text") << "unit\r\n"_b
                                << "unit\r\n"_b << QByteArray();
    // The literal is split before the b because a hex escape takes in all hex digits that follow:
    // \xFFb would be one value too large for a char.
    QTest::newRow("IAC IAC is one 0xFF") << "a\xFF\xFF"
                                            "b"_b
                                         << "a\xFF"
                                            "b"_b
                                         << QByteArray();
    QTest::newRow("0xFF 0xFF twice") << bytes({255, 255, 255, 255}) << bytes({255, 255}) << QByteArray();
    // What ser2net sends on a telnet(rfc2217) port, with text behind it.
    QTest::newRow("ser2net's opening") << bytes({255, 251, 3,   255, 253, 3,   255, 251, 1,   255, 254,
                                                 1,   255, 253, 0,   255, 251, 0,   255, 253, 44}) +
                                              "$$"_b
                                       << "$$"_b << bytes({255, 253, 3, 255, 251, 3, 255, 254, 1});
    // The refusal depends on who would act: the offer 251 24 gets 254 24, the request 253 31 gets
    // 252 31.
    QTest::newRow("unknown options refused")
        << bytes({255, 251, 24, 255, 253, 31}) << QByteArray() << bytes({255, 254, 24, 255, 252, 31});
    // Only a change of state is answered. Replying to repeats could leave two ends acknowledging
    // each other without end.
    QTest::newRow("a repeated offer is answered once")
        << bytes({255, 251, 3, 255, 251, 3}) << QByteArray() << bytes({255, 253, 3});
    QTest::newRow("an option taken back is acknowledged")
        << bytes({255, 251, 3, 255, 252, 3}) << QByteArray() << bytes({255, 253, 3, 255, 254, 3});
    QTest::newRow("taking back what was never on says nothing")
        << bytes({255, 252, 3, 255, 254, 3}) << QByteArray() << QByteArray();
    QTest::newRow("the server refuses binary")
        << bytes({255, 252, 0, 255, 254, 0}) << QByteArray() << QByteArray();
    // These commands are two bytes long. Taking a third byte as an option would swallow the y.
    QTest::newRow("commands without an option are skipped")
        << "x"_b + bytes({255, 241, 255, 249, 255, 242}) + "y"_b
        << "xy"_b << QByteArray();
    QTest::newRow("subnegotiation amid data")
        << "ab"_b + bytes({255, 250, 44, 101, 0, 0, 37, 128, 255, 240}) + "cd"_b
        << "abcd"_b << QByteArray();
    // Three 255s in a row: the first two are one value byte, the third begins the closing 255 240.
    // Pairing them otherwise would miss the end and lose the z.
    QTest::newRow("IAC IAC inside a subnegotiation")
        << bytes({255, 250, 44, 101, 0, 0, 0, 255, 255, 255, 240}) + "z"_b
        << "z"_b << QByteArray();
    QTest::newRow("modem state notice") << bytes({255, 250, 44, 107, 0x30, 255, 240}) + "ok"_b
                                        << "ok"_b << QByteArray();
    // None of the 5000 body bytes may spill into the data, and the closing 255 240 must still be
    // recognised, or "ok" would be lost with them.
    QTest::newRow("overlong subnegotiation is forgotten")
        << bytes({255, 250, 44, 106}) + QByteArray(5000, 'x') + bytes({255, 240}) + "ok"_b
        << "ok"_b << QByteArray();
    // Inside the body a 255 should be followed by 255 or 240. Here 251 follows, so the unfinished
    // body is dropped and 251 3 is handled as an ordinary offer, answered with 253 3.
    QTest::newRow("a command ends a broken subnegotiation")
        << bytes({255, 250, 44, 101, 1, 255, 251, 3}) + "go"_b
        << "go"_b << bytes({255, 253, 3});
    // Outside binary mode Telnet sends a lone carriage return as CR NUL, so the NUL is removed; CR
    // LF passes unchanged.
    QTest::newRow("CR NUL before binary is a bare CR") << "a\r\0b\r\n"_b
                                                       << "a\rb\r\n"_b << QByteArray();
    QTest::newRow("NUL without CR stays") << "a\0b"_b
                                          << "a\0b"_b << QByteArray();
    // The agreement takes effect within the same call: the bytes right behind 251 0 are already
    // binary, where a NUL is data.
    QTest::newRow("CR NUL once binary is agreed stays") << bytes({255, 251, 0}) + "a\r\0b"_b
                                                        << "a\r\0b"_b << QByteArray();
}

void TestRfc2217Codec::decodes()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, answer);
    Rfc2217Codec codec = opened();
    const Rfc2217Codec::Decoded out = codec.decode(in);
    QCOMPARE(out.data, data);
    QCOMPARE(out.answer, answer);
}

void TestRfc2217Codec::decodesTheSameHoweverThePiecesAreCut_data()
{
    decodes_data();
}

// Joins the output of the pieces and compares it with the uncut result. That holds only if the
// codec carries over a trailing 255, a CR that may be followed by NUL, or a half-read
// subnegotiation.
void TestRfc2217Codec::decodesTheSameHoweverThePiecesAreCut()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, answer);
    // Cut in two at every place, then byte by byte.
    for (qsizetype cut = 1; cut < in.size(); ++cut) {
        // Needs a fresh codec per cut: one that had already agreed to an option would stay silent
        // in the next round, and the answers would differ.
        Rfc2217Codec codec = opened();
        const auto first = codec.decode(in.left(cut));
        const auto second = codec.decode(in.mid(cut));
        QCOMPARE(first.data + second.data, data);
        QCOMPARE(first.answer + second.answer, answer);
    }
    Rfc2217Codec codec = opened();
    QByteArray gotData;
    QByteArray gotAnswer;
    for (const char c : in) {
        // The view covers just the loop variable, so whatever the codec wants to remember after
        // this call it has to copy.
        const auto out = codec.decode(QByteArrayView(&c, 1));
        gotData += out.data;
        gotAnswer += out.answer;
    }
    QCOMPARE(gotData, data);
    QCOMPARE(gotAnswer, answer);
}

// The binary column tells whether the server's agreement is fed in before encoding. 0xFF is
// doubled either way; a CR without a following LF gets a NUL only before binary.
void TestRfc2217Codec::encodes_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("command line") << true << "unit\r\n"_b
                                  << "unit\r\n"_b;
    QTest::newRow("0xFF doubled") << true
                                  << "a\xFF"
                                     "b"_b
                                  << "a\xFF\xFF"
                                     "b"_b;
    QTest::newRow("two 0xFF") << true << bytes({255, 255}) << bytes({255, 255, 255, 255});
    QTest::newRow("bare CR on a binary line") << true << "\r"_b
                                              << "\r"_b;
    QTest::newRow("CR LF before binary") << false << "stat\r\n"_b
                                         << "stat\r\n"_b;
    // The CR is the last byte given. It is padded at once and not held back for an LF that a later
    // call might bring.
    QTest::newRow("bare CR before binary") << false << "\r"_b
                                           << "\r\0"_b;
    QTest::newRow("CR amid text before binary") << false << "a\rb"_b
                                                << "a\r\0b"_b;
    QTest::newRow("0xFF and CR before binary") << false << "\xFF\r"_b
                                               << "\xFF\xFF\r\0"_b;
}

void TestRfc2217Codec::encodes()
{
    QFETCH(bool, binary);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, out);
    Rfc2217Codec codec = opened();
    if (binary)
        codec.decode(Agreed);
    QCOMPARE(codec.encode(data), out);
}

void TestRfc2217Codec::lineSettingsBecomeComPortCommands_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("flow");
    QTest::addColumn<QByteArray>("out");
    // Does not double a 255 in the value, so a row with such a byte has to write it twice itself,
    // as the speed 255 does.
    const auto set = [](int code, const QByteArray& value) {
        return bytes({255, 250, 44, code}) + value + bytes({255, 240});
    };
    // The speed goes as four bytes, highest first: 115200 is 0x0001C200, hence 0, 1, 0xC2, 0. The
    // commands keep a fixed order: speed, data bits, parity, stop bits, flow.
    QTest::newRow("115200 8N1") << 115200 << 8 << int(Parity::None) << int(StopBits::One)
                                << int(FlowSummary::None)
                                << set(1, bytes({0, 1, 0xC2, 0})) + set(2, bytes({8})) + set(3, bytes({1})) +
                                       set(4, bytes({1})) + set(5, bytes({1}));
    // Stop bit codes do not rise with the length: one is 1, two is 2, and one and a half is 3. The
    // speed 9600 is 0x2580.
    QTest::newRow("9600 7E2 hardware")
        << 9600 << 7 << int(Parity::Even) << int(StopBits::Two) << int(FlowSummary::Hardware)
        << set(1, bytes({0, 0, 0x25, 0x80})) + set(2, bytes({7})) + set(3, bytes({3})) + set(4, bytes({2})) +
               set(5, bytes({3}));
    // A speed with a 0xFF byte has it doubled inside the command.
    QTest::newRow("255 5O1.5 software")
        << 255 << 5 << int(Parity::Odd) << int(StopBits::OneAndHalf) << int(FlowSummary::Software)
        << set(1, bytes({0, 0, 0, 255, 255})) + set(2, bytes({5})) + set(3, bytes({2})) + set(4, bytes({3})) +
               set(5, bytes({2}));
    QTest::newRow("mark") << 1200 << 8 << int(Parity::Mark) << int(StopBits::One) << int(FlowSummary::None)
                          << set(1, bytes({0, 0, 4, 0xB0})) + set(2, bytes({8})) + set(3, bytes({4})) +
                                 set(4, bytes({1})) + set(5, bytes({1}));
    QTest::newRow("space") << 300 << 8 << int(Parity::Space) << int(StopBits::One) << int(FlowSummary::None)
                           << set(1, bytes({0, 0, 1, 0x2C})) + set(2, bytes({8})) + set(3, bytes({5})) +
                                  set(4, bytes({1})) + set(5, bytes({1}));
}

void TestRfc2217Codec::lineSettingsBecomeComPortCommands()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, flow);
    QFETCH(QByteArray, out);
    ComPortSettings s;
    s.baudRate = 0; // any speed, listed or not
    s.customBaudRate = baud;
    s.dataBits = dataBits;
    s.parity = Parity(parity);
    s.stopBits = StopBits(stopBits);
    s.applyFlowSummary(FlowSummary(flow));
    Rfc2217Codec codec = opened();
    // Must come before setLine(), which returns nothing while the server has not agreed.
    codec.decode(Agreed);
    QCOMPARE(codec.setLine(s), out);
}

// Settings given before the agreement are held, and a later call replaces the earlier. They come
// out in the answer of the decode() call that completes 253 44, so whoever calls decode() must
// send that answer on.
void TestRfc2217Codec::lineSettingsWaitForTheServersAgreement()
{
    Rfc2217Codec codec = opened();
    ComPortSettings s;
    s.baudRate = 9600;
    QCOMPARE(codec.setLine(s), QByteArray());
    s.baudRate = 19200; // only the latest settings go out
    QCOMPARE(codec.setLine(s), QByteArray());
    // The server agrees, in two pieces: the settings follow the agreement.
    QCOMPARE(codec.decode(bytes({255, 253})).answer, QByteArray());
    const QByteArray answer = codec.decode(bytes({44})).answer;
    // 19200 is 0x4B00, so the held 9600 (0x2580) was replaced and not queued.
    QVERIFY(answer.startsWith(bytes({255, 250, 44, 1, 0, 0, 0x4B, 0x00, 255, 240})));
    QCOMPARE(answer.count(bytes({255, 250, 44})), 5);
    // Once agreed, settings go at once.
    s.baudRate = 2400;
    QVERIFY(codec.setLine(s).startsWith(bytes({255, 250, 44, 1, 0, 0, 0x09, 0x60})));
    // Said once: a repeated agreement sends nothing again.
    QCOMPARE(codec.decode(bytes({255, 253, 44})).answer, QByteArray());
}

// A refusal discards the settings held until then, and later ones produce nothing either. Plain
// data still passes through the codec.
void TestRfc2217Codec::serverThatRefusesTheComPortGetsNoSettings()
{
    Rfc2217Codec codec = opened();
    QCOMPARE(codec.setLine(ComPortSettings()), QByteArray());
    QCOMPARE(codec.decode(bytes({255, 254, 44})).answer, QByteArray());
    QVERIFY(!codec.comPortAgreed());
    QCOMPARE(codec.setLine(ComPortSettings()), QByteArray());
    QCOMPARE(codec.decode("data"_b).data, "data"_b);
}

// The server confirms with the command code plus 100, so 101 answers the speed command 1. The
// values are kept as wire codes: parity 3 is the code Even is sent with.
void TestRfc2217Codec::serverConfirmationsAreRead()
{
    Rfc2217Codec codec = opened();
    const auto reply = [](int code, const QByteArray& value) {
        return bytes({255, 250, 44, code}) + value + bytes({255, 240});
    };
    // Code 105 is used for flow control and for signals such as DTR, so the last reply, with 8,
    // must leave the earlier flow value 2 in place.
    const auto out = codec.decode(reply(101, bytes({0, 0, 0x25, 0x80})) + reply(102, bytes({7})) +
                                  reply(103, bytes({3})) + reply(104, bytes({2})) + reply(105, bytes({2})) +
                                  reply(105, bytes({8})) /* DTR on: not flow control */);
    QCOMPARE(out.data, QByteArray());
    QCOMPARE(codec.confirmed().baudRate, quint32(9600));
    QCOMPARE(codec.confirmed().dataSize, quint8(7));
    QCOMPARE(codec.confirmed().parity, quint8(3));
    QCOMPARE(codec.confirmed().stopSize, quint8(2));
    QCOMPARE(codec.confirmed().control, quint8(2));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRfc2217Codec)
#include "tst_rfc2217codec.moc"
