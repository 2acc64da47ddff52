/*
 * Checks how a database logon is reached from stored credentials, from a dialog, or from a session
 * that is already connected, and what is written back afterwards. Dialogs are answered by
 * functions queued beforehand, so a test must queue its answers before it starts the logon.
 * Messages are collected in a list, which lets a test tell a silent refusal from one shown in a
 * box. Several tests log on a second time with a new session but the same credential file, to show
 * what the next program start would do.
 */
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/DatabaseLogon.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/DatabaseModule.h"
#include "ui/storage/LogonDialog.h"
#include "ui/widgets/ValueLabel.h"
#include "window/MainWindow.h"
#include "window/MainWindowUi.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "TestFiles.h"

namespace {
// The order of the members matters: `file` is built from the directory of `environment` and from
// `cipher`, so both must be declared before it.
struct Fixture
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    CredentialCipher cipher{"a pass phrase of this installation"};
    CredentialFile file{environment.programDir() + "/VERADIVIVOVEDU.INI", cipher};
    LogonHistory history;
    QStringList messages;

    // Builds a new runner and logon object on each call, while the dialogs, the history, the file
    // and the messages stay. A second call with another session therefore acts like a later start
    // of the program that finds the same file.
    bool logon(DatabaseSession& session)
    {
        LogonDialogRunner runner(dialogs, history, nullptr);
        DatabaseLogon logon(session, file, runner, [this](const QString& text, bool isError) {
            messages << (isError ? "error: " : "") + text;
        });
        return logon.run("QVLVavAvurir");
    }
    // The next dialog gets these values and OK; what it opened with is kept.
    void answer(const QString& user, const QString& password, const QString& database,
                QStringList* opened = nullptr)
    {
        // Captures by value because the function runs only when the dialog opens, long after
        // answer() has returned. The list behind `opened` is reached through its pointer and must
        // still exist then.
        dialogs.answerNext([=](QDialog& d) {
            auto& dlg = static_cast<LogonDialog&>(d);
            if (opened)
                *opened << dlg.windowTitle() << dlg.user() << dlg.database() << dlg.modeList()->currentText();
            dlg.setValues(user, password, database, ConnectMode::Normal);
            return int(QDialog::Accepted);
        });
    }
    void cancel()
    {
        // Stands for one dialog only; a test that cancels several times has to queue as many of
        // these.
        dialogs.answerNext([](QDialog&) { return int(QDialog::Rejected); });
    }
};
} // namespace

class TestLogon : public QObject
{
    Q_OBJECT
private slots:
    void noCredentialFileThenDialogThenSilent();
    void cancellingFourTimesFails();
    void wrongPasswordThenRightOnAServer();
    void connectedSessionOnlyRewritesTheFile();
    void historyKeepsSixNewestWithoutRepeats();
    void passwordThatDoesNotDecipherIsNotSent();
    void secretFileMadePrivateIsSaidOnTheStatusLine();
};

void TestLogon::noCredentialFileThenDialogThenSilent()
{
    Fixture f;
    DatabaseSession session(f.environment.programDir());
    QStringList opened;
    f.answer("operator", "pw", "sqlite:readings.db", &opened);
    QVERIFY(f.logon(session));
    QVERIFY(session.connected());
    // The silent try used the defaults: Oracle "XE", whose driver is missing here.
    QCOMPARE(f.messages.size(), 1);
    // Only the end of the message is compared; the text before the line break is left open.
    QVERIFY(f.messages[0].endsWith("\nORACLE DB logon failed!"));
    QCOMPARE(opened, QStringList({"DAVUvurur Oracle Logon", "DAVUVURUR", "XE", "Normal"}));
    QCOMPARE(f.history.entries().size(), 1);
    QCOMPARE(f.history.entries()[0].user, QString("operator"));

    const OracleCredentials stored = f.file.read();
    QCOMPARE(stored.OraDatabase, QString("sqlite:readings.db"));
    QCOMPARE(stored.OraUser, QString("operator"));
    QCOMPARE(stored.OraPassword, QString("pw"));
    // Nothing was stored before, so there was no prefix to keep and the default one is used. With
    // an existing file its own prefix stays, as the server test shows with "ABCD".
    QCOMPARE(stored.OraPswdPrefix, CredentialCipher::DefaultPrefix);

    // The next start logs on silently with what was stored.
    DatabaseSession next(f.environment.programDir());
    // Emptied so that a message of the second logon cannot be mistaken for the refusal of the
    // first.
    f.messages.clear();
    const int shown = f.dialogs.dialogsShown;
    QVERIFY(f.logon(next));
    QCOMPARE(f.dialogs.dialogsShown, shown);
    QVERIFY(f.messages.isEmpty());
}

void TestLogon::cancellingFourTimesFails()
{
    Fixture f;
    DatabaseSession session(f.environment.programDir());
    // Four answers are queued and four dialogs are counted below, so the logon asks four times
    // before it gives up. Nothing was accepted, hence no credential file may exist afterwards.
    for (int i = 0; i < 4; ++i)
        f.cancel();
    QVERIFY(!f.logon(session));
    QCOMPARE(f.dialogs.dialogsShown, 4);
    QCOMPARE(f.messages.last(), QString("error: ORACLE DB logon failed!"));
    QVERIFY(!QFile::exists(f.environment.programDir() + "/VERADIVIVOVEDU.INI"));
}

void TestLogon::wrongPasswordThenRightOnAServer()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::available());
    Fixture f;
    // The wrong password in the file makes the silent try fail at the server, which accounts for
    // the single entry in `messages`. The refusal of the first typed password goes to a message
    // box instead.
    f.file.write({TestPostgres::databaseValue(), TestPostgres::user(), "ABCD", "wrong password"});
    DatabaseSession session(f.environment.programDir());
    f.answer(TestPostgres::user(), "still wrong", TestPostgres::databaseValue());
    f.answer(TestPostgres::user(), TestPostgres::password(), TestPostgres::databaseValue());
    QVERIFY(f.logon(session));
    QCOMPARE(f.dialogs.dialogsShown, 2); // one run of the dialog, shown again after the refusal
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.contains("password", Qt::CaseInsensitive));
    QCOMPARE(f.messages.size(), 1); // the silent refusal
    QCOMPARE(f.file.read().OraPassword, TestPostgres::password());
    QCOMPARE(f.file.read().OraPswdPrefix, QString("ABCD"));
}

void TestLogon::connectedSessionOnlyRewritesTheFile()
{
    Fixture f;
    DatabaseSession session(f.environment.programDir());
    session.LogonDatabase = "sqlite:readings.db";
    session.LogonUsername = "me";
    // The session is connected before the logon runs, so no dialog is needed, and the user name
    // that reaches the file can only come from the session.
    session.connect();
    QVERIFY(f.logon(session));
    QCOMPARE(f.dialogs.dialogsShown, 0);
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(f.file.read().OraUser, QString("me"));
}

void TestLogon::historyKeepsSixNewestWithoutRepeats()
{
    LogonHistory history;
    // Eight entries go in and six remain: user7 down to user2. Adding user4 again takes it from
    // its place and puts it first, so user2 is not pushed out.
    for (int i = 0; i < 8; ++i)
        history.add({QString("user%1").arg(i), "sqlite:a.db", ConnectMode::Normal});
    history.add({"user4", "sqlite:a.db", ConnectMode::Normal}); // again: moves to the front
    QStringList users;
    for (const LogonHistoryEntry& e : history.entries())
        users << e.user;
    QCOMPARE(users, QStringList({"user4", "user7", "user6", "user5", "user3", "user2"}));
}

void TestLogon::passwordThatDoesNotDecipherIsNotSent()
{
    Fixture f;
    // Written under another pass phrase; a database that takes any password,
    // so a silent try would have logged on.
    CredentialFile(f.file.path(), CredentialCipher("the pass phrase before"))
        .write({"sqlite:readings.db", "operator", "ABCD", "secret"});
    DatabaseSession session(f.environment.programDir());
    QStringList opened;
    f.dialogs.answerNext([&](QDialog& d) {
        auto& dlg = static_cast<LogonDialog&>(d);
        // The third value is the password the dialog opened with. It must be empty, so that the
        // undeciphered text is not offered as if it were the password.
        opened << dlg.reason() << dlg.user() << dlg.password() << dlg.database();
        dlg.setValues("operator", "secret", "sqlite:readings.db", ConnectMode::Normal);
        return int(QDialog::Accepted);
    });
    QVERIFY(f.logon(session));
    QCOMPARE(f.dialogs.dialogsShown, 1);
    QVERIFY(f.messages.isEmpty()); // no silent try, so no refusal either
    QCOMPARE(opened, QStringList({QString("The password stored in %1 could not be deciphered (another pass "
                                          "phrase, or a damaged file), so it was not sent. Please type it.")
                                      .arg(f.file.path()),
                                  "operator", "", "sqlite:readings.db"}));
    // Written anew with this installation's key: the next start logs on silently.
    const OracleCredentials stored = f.file.read();
    // An empty text here means that the password could be deciphered with the present pass phrase.
    QCOMPARE(stored.passwordProblem, QString());
    QCOMPARE(stored.OraPassword, QString("secret"));
    DatabaseSession next(f.environment.programDir());
    QVERIFY(f.logon(next));
    QCOMPARE(f.dialogs.dialogsShown, 1);
}

void TestLogon::secretFileMadePrivateIsSaidOnTheStatusLine()
{
    Fixture f;
    // The window is not handed the fixture's cipher, so it has to find the same pass phrase in the
    // environment to read the password written below.
    qputenv("QVL_CIPHER_PASSPHRASE", "a pass phrase of this installation");
    f.file.write({"sqlite:readings.db", "operator", "ABCD", "pw"});
    const QString path = f.file.path();
    // Opens the file to other users on purpose; the window must take this permission away and say
    // so.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    writeFile(f.environment.programDir() + "/QVLVAVAvurir.INI", "[ORACLE]\nuseOracleDatabase=1\n");
    DatabaseModule database(f.environment.programDir());
    {
        MainWindow window(f.environment, f.dialogs, database);
        QVERIFY(window.startupLogon());
        QCOMPARE(window.ui().statusLabel->text(),
                 path + " was open to other users; it is now readable by its owner only");
        QVERIFY(f.dialogs.messages.isEmpty()); // no box for it
    }
    QVERIFY(!(QFile::permissions(path) & QFile::ReadOther));
    // The first window is gone by now and the file is private. A new module and window find
    // nothing to correct, so the path must not appear on the status line again.
    DatabaseModule again(f.environment.programDir());
    MainWindow window(f.environment, f.dialogs, again);
    QVERIFY(window.startupLogon());
    QVERIFY(!window.ui().statusLabel->text().contains(path)); // said once
    qunsetenv("QVL_CIPHER_PASSPHRASE");
}

QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
