/*
 * Checks the command line at two levels. The first tests hand argument lists to CommandLine in
 * this process and compare outcome, port and text; the last ones start the viewer itself with
 * QProcess and look at its exit code and output. Between the two stands asksForTextOnly(), a
 * static check of the raw arguments that needs no CommandLine object.
 */
#include "core/program/CommandLine.h"

#include <QProcess>
#include <QTest>

// The viewer's command line: parsing, and the real program answering without a display.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void asksForTextOnly_data();
    void asksForTextOnly();
    void helpNamesThePortArgument();
    void programAnswersWithoutDisplay_data();
    void programAnswersWithoutDisplay();
    void programRejectsUnknownOption();
};

using Outcome = CommandLine::Outcome;

void TestCommandLine::parses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("port");
    QTest::newRow("nothing") << QStringList{} << Outcome::Run << QString();
    QTest::newRow("memory store") << QStringList{"--memory-store"} << Outcome::Run << QString();
    QTest::newRow("memory store and port") << QStringList{"/dev/ttyUSB1", "--memory-store"} << Outcome::Run
                                           << "/dev/ttyUSB1";
    QTest::newRow("port") << QStringList{"/dev/ttyUSB1"} << Outcome::Run << "/dev/ttyUSB1";
    QTest::newRow("stable name") << QStringList{"/dev/serial/by-id/usb-FTDI_A1-if00-port0"} << Outcome::Run
                                 << "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
    // After "--" an argument counts as a port even if it begins with a dash.
    QTest::newRow("port after --") << QStringList{"--", "-odd-name"} << Outcome::Run << "-odd-name";
    QTest::newRow("--help") << QStringList{"--help"} << Outcome::Help << QString();
    // The port is expected to be empty although one was given: in these rows only the outcome Run
    // carries a port.
    QTest::newRow("-h with port") << QStringList{"/dev/ttyS0", "-h"} << Outcome::Help << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Outcome::Version << QString();
    QTest::newRow("-v") << QStringList{"-v"} << Outcome::Version << QString();
    QTest::newRow("unknown option") << QStringList{"--baud=9600"} << Outcome::Error << QString();
    QTest::newRow("two ports") << QStringList{"/dev/ttyS0", "/dev/ttyS1"} << Outcome::Error << QString();
}

void TestCommandLine::parses()
{
    QFETCH(QStringList, arguments);
    QFETCH(Outcome, outcome);
    QFETCH(QString, port);
    // The program's name goes first, as in argv, ahead of the arguments under test.
    const CommandLine line(QStringList{"qvl-battery-viewer"} + arguments);
    QCOMPARE(line.outcome(), outcome);
    QCOMPARE(line.port(), port);
    // Deriving the expected value from the arguments spares a column. It holds as long as no row
    // puts --memory-store after "--", where it would be a port.
    QCOMPARE(line.memoryStore(), arguments.contains("--memory-store"));
    // Text goes with each outcome other than Run: the help, the version or the error message.
    if (outcome == Outcome::Run)
        QVERIFY(line.text().isEmpty());
    else
        QVERIFY(!line.text().isEmpty());
}

void TestCommandLine::asksForTextOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("textOnly");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("port") << QStringList{"/dev/ttyUSB0"} << false;
    QTest::newRow("--version") << QStringList{"--version"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    // The position does not matter: a help option counts after a port too.
    QTest::newRow("-? after port") << QStringList{"/dev/ttyUSB0", "-?"} << true;
    QTest::newRow("Qt option") << QStringList{"-platform", "offscreen"} << false;
    // Starts with a single dash and contains a v and an e, yet must not be taken for a bundle of
    // short options with -v in it.
    QTest::newRow("Qt option with v") << QStringList{"-reverse"} << false;
    QTest::newRow("port named help") << QStringList{"help"} << false;
    // Behind "--" even --help is only a port name, so the answer is no.
    QTest::newRow("after --") << QStringList{"--", "--help"} << false;
}

void TestCommandLine::asksForTextOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, textOnly);
    QCOMPARE(CommandLine::asksForTextOnly(QStringList{"qvl-battery-viewer"} + arguments), textOnly);
}

void TestCommandLine::helpNamesThePortArgument()
{
    const CommandLine line({"qvl-battery-viewer", "--help"});
    const QString text = line.text();
    QVERIFY2(text.contains("[options] [port]"), qPrintable(text));
    QVERIFY(text.contains("--version"));
    QVERIFY(text.contains("/dev/serial/by-id"));
}

void TestCommandLine::programAnswersWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // The expected text includes the line end, so a longer version number that merely begins the
    // same way fails.
    QTest::newRow("version") << "--version" << QString("qvl-battery-viewer %1\n").arg(QVL_PROJECT_VERSION);
    QTest::newRow("help") << "--help"
                          << "Usage: ";
}

void TestCommandLine::programAnswersWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No platform plugin could start here: the answer must come before any window.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Asks for the X11 plugin with no display to reach. A program that built its GUI application
    // first would abort there, and the exit checks below would fail.
    env.insert("QT_QPA_PLATFORM", "xcb");
    viewer.setProcessEnvironment(env);
    viewer.start(QVL_VIEWER, {option});
    // False after 30 seconds, and also when the program could not be started.
    QVERIFY(viewer.waitForFinished(30000));
    // Checked before the exit code, which means something only after a normal exit.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
    QVERIFY2(out.startsWith(expected), qPrintable(out));
}

void TestCommandLine::programRejectsUnknownOption()
{
    QProcess viewer;
    // The unknown option wins over --version: exit code 1, nothing on standard output, and the
    // message with its pointer to --help on standard error.
    viewer.start(QVL_VIEWER, {"--version", "--colour=red"});
    QVERIFY(viewer.waitForFinished(30000));
    QCOMPARE(viewer.exitCode(), 1);
    QVERIFY(viewer.readAllStandardOutput().isEmpty());
    const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
    QVERIFY2(err.contains("colour") && err.contains("--help"), qPrintable(err));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
