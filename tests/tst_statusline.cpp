/*
 * Checks which of several sources' texts a StatusLine shows, and that the ValueLabel it is built
 * on shows the same. The data function lists sequences of steps with the text expected at the end;
 * its test replays a sequence on a fresh label and line, so no row inherits anything from the one
 * before. A further test follows a single text into the label, its tool tip and out again through
 * clear().
 */
#include "ui/widgets/PlainToolTip.h"
#include "ui/widgets/StatusLine.h"
#include "ui/widgets/ValueLabel.h"

#include <QTest>

namespace {
using Source = StatusLine::Source;
using Kind = StatusLine::Kind;

struct Step
{
    Source source;
    QString text;
    Kind kind;
};
} // namespace

// QTest carries column values in a QVariant, so the list type has to be known as a metatype. The
// macro must stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(QList<Step>)

class TestStatusLine : public QObject
{
    Q_OBJECT
private slots:
    void showsTheLatestNewsUnlessAProblemStands_data();
    void showsTheLatestNewsUnlessAProblemStands();
    void theLabelGetsTheTextAndItsToolTip();
};

void TestStatusLine::showsTheLatestNewsUnlessAProblemStands_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("shown");
    const Kind news = Kind::News;
    const Kind problem = Kind::Problem;
    QTest::newRow("nothing said") << QList<Step>{} << QString();
    QTest::newRow("latest news wins")
        << QList<Step>{{Source::Connection, "Connected to /dev/ttyUSB0", news},
                       {Source::Settings, "Settings saved to x.INI", news}}
        << "Settings saved to x.INI";
    QTest::newRow("news does not hide a problem")
        << QList<Step>{{Source::Database, "3 reading(s) wait for the database", problem},
                       {Source::Connection, "Connected to /dev/ttyUSB0", news},
                       {Source::Export, "Export to file \"a.csv\" completed!", news}}
        << "3 reading(s) wait for the database";
    QTest::newRow("the latest problem wins")
        << QList<Step>{{Source::Database, "3 reading(s) wait", problem},
                       {Source::Device, "Connection lost: gone. The port was closed", problem}}
        << "Connection lost: gone. The port was closed";
    // An empty text takes back what its source said. After the third step Database has nothing to
    // show, so the Connection news from the first step returns although it is the oldest.
    QTest::newRow("a problem taken back shows the news again")
        << QList<Step>{{Source::Connection, "Connected to /dev/ttyUSB0", news},
                       {Source::Database, "3 reading(s) wait", problem},
                       {Source::Database, "", news}}
        << "Connected to /dev/ttyUSB0";
    QTest::newRow("a source's news replaces its own problem")
        << QList<Step>{{Source::Settings, "Settings saved", news},
                       {Source::Database, "3 reading(s) wait", problem},
                       {Source::Database, "3 waiting reading(s) stored", news}}
        << "3 waiting reading(s) stored";
    // Taking back the Device problem must not touch the Database one, so the line has to remember
    // what was said per source and not just the last text.
    QTest::newRow("an older problem outlasts the newer one taken back")
        << QList<Step>{{Source::Database, "3 reading(s) wait", problem},
                       {Source::Device, "No reply to unit", problem},
                       {Source::Device, "", news}}
        << "3 reading(s) wait";
}

void TestStatusLine::showsTheLatestNewsUnlessAProblemStands()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, shown);
    ValueLabel label("Status", QString());
    StatusLine line(&label);
    for (const Step& step : std::as_const(steps))
        line.say(step.source, step.text, step.kind);
    QCOMPARE(line.text(), shown);
    QCOMPARE(label.text(), shown);
}

void TestStatusLine::theLabelGetsTheTextAndItsToolTip()
{
    ValueLabel label("Status", QString());
    StatusLine line(&label);
    line.say(Source::Connection, "Connecting to 192.0.2.1:4001");
    QCOMPARE(label.text(), QString("Connecting to 192.0.2.1:4001"));
    QCOMPARE(label.toolTip(), PlainToolTip::of("Connecting to 192.0.2.1:4001"));
    line.clear(Source::Connection);
    QVERIFY(label.text().isEmpty());
}

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
