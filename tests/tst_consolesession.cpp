/*
 * Checks how a ConsoleSession turns the bytes of a serial console into whole replies, whatever the
 * line ends, the prompt or the cuts between reads. One group of tests feeds hand-made bytes
 * through a fake device, so a reply can be compared as soon as the feed returns; the other talks
 * to a running simulator and has to wait. Signal spies record what the session emits. Usually a
 * command is sent, its echo, body and "$$" line come in, and the reply is read from the spy. Paged
 * listings add an exchange in which the session itself answers the pager.
 */
#include "FakeConsoleDevice.h"
#include "SimulatorProcess.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/ConsoleText.h"
#include "core/replies/UnitTableParser.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Carries no line end: the console stops right behind this text and waits for a key, so the
// session has to recognise it without a finished line.
const QByteArray Pager = "Press [Enter] to be continued,other key to exit";
// Echo, "@", header, two table rows, status and terminator. The two rows are what the parser check
// counts, so adding a row here changes the expected number of readings.
const QStringList UnitReply = {
    "unit",
    "@",
    "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  CoulombAH",
    "1      48996  0      27000  20000  20000  3230   3288    Idle     Normal   Normal   Normal    20%",
    "2      49010  0      27100  20000  20000  3231   3289    Idle     Normal   Normal   Normal    21%",
    "Command completed successfully",
    "$$"};

// The bytes a console sends for `lines` (echo to terminator) and its prompt.
QByteArray framed(const QStringList& lines, const QByteArray& lineEnd, const QByteArray& prompt)
{
    // The last line gets a line end as well, and the prompt gets none, just as a console leaves
    // its cursor behind the prompt.
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + lineEnd;
    return out + prompt;
}

// Needs a size above zero, or the loop would not advance. The last piece may be shorter, since
// mid() stops at the end: 10 bytes in pieces of 7 give 7 and 3.
QList<QByteArray> inPieces(const QByteArray& bytes, int size)
{
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        pieces << bytes.mid(i, size);
    return pieces;
}

// The order of the members matters: the port is built on the device, the session on the port and
// the spies on the session, so each has to exist before the next.
struct Fixture
{
    FakeConsoleDevice device;
    ComPort port{&device};
    ConsoleSession session{port};
    QSignalSpy replies{&session, &ConsoleSession::replyReceived};
    QSignalSpy notices{&session, &ConsoleSession::notice};
    QSignalSpy overdue{&session, &ConsoleSession::noReply};
    QString shown; // what the consoles were given

    Fixture()
    {
        // The spies are already attached when the port opens, so they also record what opening it
        // might set off.
        port.open();
        QObject::connect(&session, &ConsoleSession::received, [this](const QString& text) { shown += text; });
    }
    // The index must be one the spy has recorded, which is why the tests compare the count before
    // they read a reply.
    ConsoleReply reply(int i = 0) const { return replies.at(i).at(0).value<ConsoleReply>(); }
    void feed(const QList<QByteArray>& pieces)
    {
        for (const QByteArray& piece : pieces)
            device.feed(piece);
    }
};
// A session over the serial port of a running simulator.
struct OnSimulator
{
    ComPort port;
    ConsoleSession session{port};
    QSignalSpy replies{&session, &ConsoleSession::replyReceived};

    // The simulator must already be running, as its device path is read here. Only the port name
    // is replaced; the other settings stay as the port came with them.
    explicit OnSimulator(const SimulatorProcess& sim)
    {
        ComPortSettings settings = port.settings();
        settings.port = sim.devicePath();
        port.setSettings(settings);
        port.open();
    }
};
} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row it made.
class TestConsoleSession : public QObject
{
    Q_OBJECT
private slots:
    void everyFramingGivesTheSameReply_data();
    void everyFramingGivesTheSameReply();
    void replyEndsAtItsTerminatorLine_data();
    void replyEndsAtItsTerminatorLine();
    void replyAnswersTheCommandSentNotTheCommandLine();
    void textBeforeAnySendAnswersTheCommandLine();
    void pagedListingIsJoinedWithoutThePager();
    void sendWhileAListingRunsEndsItFirst();
    void silentDeviceIsReportedOnceAndALateReplyStillCounts();
    void simulatorFramingsGiveWholeReplies_data();
    void simulatorFramingsGiveWholeReplies();
    void sendDuringAPagedListingOnTheSimulatorArrivesWhole();
};

void TestConsoleSession::everyFramingGivesTheSameReply_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QByteArray>("prompt");
    QTest::addColumn<int>("pieceSize");
    // Four line ends, two prompts and three piece sizes make 24 rows. A piece of 4096 holds the
    // whole reply, 7 cuts lines at shifting places, and 1 splits every line end and the "$$"
    // itself.
    const std::pair<const char*, QByteArray> ends[] = {
        {"crlf", "\r\n"}, {"crcrlf", "\r\r\n"}, {"lfcr", "\n\r"}, {"crlfcr", "\r\n\r"}};
    for (const auto& [name, end] : ends) {
        for (const QByteArray& prompt : {QByteArray("pylon>"), QByteArray("pylon_debug>")}) {
            for (int size : {4096, 7, 1}) {
                QTest::addRow("%s, %s, pieces of %d", name, prompt.constData(), size)
                    << end << prompt << size;
            }
        }
    }
}

void TestConsoleSession::everyFramingGivesTheSameReply()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(QByteArray, prompt);
    QFETCH(int, pieceSize);
    Fixture f;
    f.session.send("unit");
    // Taking the written bytes here also proves that send() wrote the command at once and ended it
    // with CR LF.
    QCOMPARE(f.device.takeWritten(), QByteArray("unit\r\n"));
    f.feed(inPieces(framed(UnitReply, lineEnd, prompt), pieceSize));
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().command, QString("unit"));
    // The lines run from the echo to "$$"; the prompt is shown on the console but is not part of
    // the reply.
    QCOMPARE(f.reply().lines, UnitReply);
    // Each line end is one: the consoles are single-spaced.
    QCOMPARE(f.shown, UnitReply.join('\n') + '\n' + QString::fromLatin1(prompt));
    // The header and the status line must not count as readings, which leaves the two table rows.
    QCOMPARE(UnitTableParser::parse(removeEmptyLines(f.reply().lines)).readings.size(), 2);
}

void TestConsoleSession::replyEndsAtItsTerminatorLine_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    // The prompt is cut off at "pyl": the reply must be complete at its terminator line and not
    // wait for the rest.
    QTest::newRow("prompt in the terminator's piece")
        << QList<QByteArray>{"info\r\n@\r\nname : x\r\n$$\r\npyl"}
        << QStringList{"info", "@", "name : x", "$$"};
    // With no line end after "$$", the known prompt marks where the terminator stops, and the
    // recorded line is "$$" alone.
    QTest::newRow("prompt glued to the terminator")
        << QList<QByteArray>{"info\r\n@\r\n$$pylon_debug>"} << QStringList{"info", "@", "$$"};
    // A single "$" ends nothing. Once the second one completes the line the reply is closed, so
    // the later "more $$" must neither extend it nor make a second reply.
    QTest::newRow("terminator split, text after it later")
        << QList<QByteArray>{"info\r\n@\r\n$", "$\r\n", "more $$\r\npylon>"}
        << QStringList{"info", "@", "$$"};
    // The CR and LF still count as one line end, with no empty line between "info" and "@". The
    // NULs need the counted constructor, as a plain literal would stop at the first.
    QTest::newRow("NULs between CR and LF")
        << QList<QByteArray>{"info\r", QByteArray(3, '\0'), "\n@\r\n$$\r\n"}
        << QStringList{"info", "@", "$$"};
}

void TestConsoleSession::replyEndsAtItsTerminatorLine()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    Fixture f;
    f.session.send("info");
    f.feed(pieces);
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().lines, lines);
}

void TestConsoleSession::replyAnswersTheCommandSentNotTheCommandLine()
{
    Fixture f;
    f.session.setCommandLine("stat ");
    // The trailing space belongs to the command and must come back unchanged in the reply.
    f.session.send("stat ");
    f.device.feed("stat \r\n@\r\nCYCLE");
    f.session.setCommandLine("stat"); // edited while the reply arrives
    f.device.feed(" Times : 3\r\n$$\r\n");
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().command, QString("stat "));
    QVERIFY(f.reply().sent);
}

void TestConsoleSession::textBeforeAnySendAnswersTheCommandLine()
{
    Fixture f;
    f.session.setCommandLine("info");
    f.device.feed("boot banner\r\n");
    QCOMPARE(f.replies.count(), 0);
    // Here "$$" stands at the end of a line with other text and still closes the reply. The banner
    // before it becomes its first line, and sent is false because no command went out.
    f.device.feed("ready $$\r\npylon>");
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().command, QString("info"));
    QVERIFY(!f.reply().sent);
    QCOMPARE(f.reply().lines, QStringList({"boot banner", "ready $$"}));
}

void TestConsoleSession::pagedListingIsJoinedWithoutThePager()
{
    Fixture f;
    // Return to the line start, overwrite the pager with blanks, return again: the text that
    // follows starts at the first column, so "three" must come out without leading blanks.
    const QByteArray wipe = "\r" + QByteArray(Pager.size(), ' ') + "\r";
    QList<QByteArray> pages = {"help\n\r@\r\r\none\r\r\ntwo\r\r\n" + Pager,
                               wipe + "three\r\r\nfour\r\r\n" + Pager, wipe + "five\r\n\r$$\r\n\rpylon>"};
    // Has to be set before send(), because the device answers inside the write. Feeding a page
    // makes the session write Enter, which calls this again; takeFirst() has already removed the
    // page by then, so the nested call feeds the next one. All three pages are through when send()
    // returns.
    f.device.onWrite = [&](const QByteArray& bytes) {
        if (!pages.isEmpty() && (bytes == "help\r\n" || bytes == "\r"))
            f.device.feed(pages.takeFirst());
    };
    f.session.send("help");
    // Two pagers, so two Enters after the command, and none after the last page.
    QCOMPARE(f.device.writes(), QList<QByteArray>({"help\r\n", "\r", "\r"}));
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().lines, QStringList({"help", "@", "one", "two", "three", "four", "five", "$$"}));
    QVERIFY(!f.session.listingRunning());
}

void TestConsoleSession::sendWhileAListingRunsEndsItFirst()
{
    Fixture f;
    f.session.send("help");
    f.device.feed("help\r\n@\r\none\r\n" + Pager);
    QCOMPARE(f.device.takeWritten(), QByteArray("help\r\n\r")); // Enter, by itself
    // The Enter for the next page is already out, so the session holds "stat" back until the next
    // pager, answers that with "q", and writes the command only after the listing has closed.
    f.session.send("stat");
    QCOMPARE(f.device.takeWritten(), QByteArray()); // not into the pager
    f.device.feed("\r  \rtwo\r\n" + Pager);
    QCOMPARE(f.device.takeWritten(), QByteArray("q")); // ends the listing
    f.device.feed("\r\n$$\r\npylon>");
    QCOMPARE(f.device.takeWritten(), QByteArray("stat\r\n"));
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().command, QString("help"));
    // Neither the pager nor the line end that follows "q" leaves an empty line in the reply.
    QCOMPARE(f.reply().lines, QStringList({"help", "@", "one", "two", "$$"}));
    f.device.feed("stat\r\n@\r\n$$\r\n");
    QCOMPARE(f.replies.count(), 2);
    QCOMPARE(f.reply(1).command, QString("stat"));
}

void TestConsoleSession::silentDeviceIsReportedOnceAndALateReplyStillCounts()
{
    Fixture f;
    f.session.setSilenceMs(200);
    f.session.send("unit");
    QTRY_COMPARE(f.notices.count(), 1);
    QVERIFY(f.notices[0][0].toString().contains("\"unit\""));
    QCOMPARE(f.overdue.count(), 1);
    QCOMPARE(f.overdue[0][0].toString(), QString("unit"));
    // More than twice the 200 ms limit, so a report that repeated itself would show up in the
    // count.
    QTest::qWait(500);
    QCOMPARE(f.notices.count(), 1);
    // The report did not drop the command: the late reply is still taken as the answer to "unit".
    f.feed({framed(UnitReply, "\r\n", "pylon>")});
    QCOMPARE(f.replies.count(), 1);
    QCOMPARE(f.reply().lines, UnitReply);
    // A reply in time says nothing.
    f.session.send("unit");
    f.feed({framed(UnitReply, "\r\n", "pylon>")});
    QTest::qWait(400);
    QCOMPARE(f.notices.count(), 1);
    QCOMPARE(f.overdue.count(), 1);
}

void TestConsoleSession::simulatorFramingsGiveWholeReplies_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The same exchange for each line-end style; "mixed" is passed to the simulator like the
    // others.
    for (const char* ends : {"crlf", "crcrlf", "lfcr", "crlfcr", "mixed"})
        QTest::newRow(ends) << QStringList{"--line-ends", ends, "--page", "20"};
    QTest::newRow("debug prompt in small pieces")
        << QStringList{"--line-ends", "mixed", "--debug-prompt", "--scenario", "split", "--page", "20"};
}

void TestConsoleSession::simulatorFramingsGiveWholeReplies()
{
    QFETCH(QStringList, arguments);
    SimulatorProcess sim(arguments + QStringList{"--units", "5"});
    OnSimulator on(sim);
    ConsoleSession& session = on.session;
    QSignalSpy& replies = on.replies;
    // Reads the newest reply at the time of the call, so it is only valid once the spy has
    // recorded one.
    const auto last = [&] { return replies.last().at(0).value<ConsoleReply>(); };
    session.send("unit");
    // The simulator is a separate process, so the reply arrives through the event loop and the
    // test has to wait for it.
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1, 5000);
    QCOMPARE(last().lines.last(), QString("$$"));
    QCOMPARE(UnitTableParser::parse(removeEmptyLines(last().lines)).readings.size(), 5);
    // help runs over three pages; the session turns them by itself. The prompt
    // after "$$" may still be on its way in pieces; a send waits for it, as the poll does.
    QTest::qWait(300);
    session.send("help");
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 5000);
    const QStringList help = removeEmptyLines(last().lines);
    QCOMPARE(help.first(), QString("help"));
    // The two leading blanks are part of the lines, so this also shows that indentation survives.
    QVERIFY(help.contains("  dc") && help.contains("  tvolt"));
    QVERIFY(help.filter("Press [Enter]").isEmpty());
    QCOMPARE(help.last(), QString("$$"));
    QTest::qWait(300);
    session.send("nosuch");
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 3, 5000);
    QVERIFY(last().lines.contains("Unknown command 'nosuch' - try 'help'"));
}

void TestConsoleSession::sendDuringAPagedListingOnTheSimulatorArrivesWhole()
{
    // The slow scenario and short pages keep the listing going long enough for "stat" to be sent
    // in the middle of it.
    SimulatorProcess sim({"--page", "10", "--scenario", "slow"});
    OnSimulator on(sim);
    ConsoleSession& session = on.session;
    QSignalSpy& replies = on.replies;
    session.send("help");
    QTRY_VERIFY_WITH_TIMEOUT(session.listingRunning(), 5000);
    session.send("stat");
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 8000);
    QCOMPARE(replies[0][0].value<ConsoleReply>().command, QString("help"));
    const ConsoleReply stat = replies[1][0].value<ConsoleReply>();
    QCOMPARE(stat.command, QString("stat"));
    // The reply begins with its own echo, so nothing left of the help listing has run into it.
    QCOMPARE(stat.lines.first(), QString("stat"));
    QVERIFY(!stat.lines.filter("CYCLE Times").isEmpty());
}

// Supplies main(). The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_MAIN(TestConsoleSession)
#include "tst_consolesession.moc"
