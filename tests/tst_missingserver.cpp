/*
 * Checks when a test that lacks its server has to fail. Each row sets or unsets two environment
 * variables, asks MissingServer::fails() and compares the answer. The variables belong to the
 * whole process, so their first state is kept in members and put back after each row.
 */
#include "MissingServer.h"

#include <QTest>

// When a test whose server is missing fails rather than skips.
class TestMissingServer : public QObject
{
    Q_OBJECT
private slots:
    void failsInCiAndUnderTheTestScript_data();
    void failsInCiAndUnderTheTestScript();
    void cleanup();

private:
    // Read when the test object is built, before a row changes anything. qgetenv gives an empty
    // array for an unset variable as well as an empty one, so the two flags below record the
    // difference.
    const QByteArray m_ci = qgetenv("CI");
    const QByteArray m_script = qgetenv("QVL_TEST_REQUIRE_SERVERS");
    const bool m_ciSet = qEnvironmentVariableIsSet("CI");
    const bool m_scriptSet = qEnvironmentVariableIsSet("QVL_TEST_REQUIRE_SERVERS");
};

void TestMissingServer::failsInCiAndUnderTheTestScript_data()
{
    QTest::addColumn<QByteArray>("ci"); // "-": not set
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("fails");
    QTest::newRow("by hand") << QByteArray("-") << QByteArray("-") << false;
    QTest::newRow("CI=true") << QByteArray("true") << QByteArray("-") << true;
    QTest::newRow("CI=TRUE") << QByteArray("TRUE") << QByteArray("-") << true;
    QTest::newRow("CI=1") << QByteArray("1") << QByteArray("-") << true;
    QTest::newRow("CI=false") << QByteArray("false") << QByteArray("-") << false;
    QTest::newRow("CI empty") << QByteArray("") << QByteArray("-") << false;
    QTest::newRow("test script") << QByteArray("-") << QByteArray("1") << true;
    // The script's variable wins: CI=false does not cancel it.
    QTest::newRow("test script, CI=false") << QByteArray("false") << QByteArray("1") << true;
}

void TestMissingServer::failsInCiAndUnderTheTestScript()
{
    QFETCH(QByteArray, ci);
    QFETCH(QByteArray, script);
    QFETCH(bool, fails);
    const auto set = [](const char* name, const QByteArray& value) {
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("CI", ci);
    set("QVL_TEST_REQUIRE_SERVERS", script);
    QCOMPARE(MissingServer::fails(), fails);
}

// QtTest calls this after every row, also after a failed one.
void TestMissingServer::cleanup()
{
    m_ciSet ? qputenv("CI", m_ci) : qunsetenv("CI");
    m_scriptSet ? qputenv("QVL_TEST_REQUIRE_SERVERS", m_script) : qunsetenv("QVL_TEST_REQUIRE_SERVERS");
}

QTEST_GUILESS_MAIN(TestMissingServer)
#include "tst_missingserver.moc"
