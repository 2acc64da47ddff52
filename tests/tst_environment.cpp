/*
 * Tests the choice of the settings folder and the lookup of the user's data folder, using real
 * directories below temporary ones. Those paths are known only at run time, so the table names
 * them by keyword and the test turns the keyword into a path. The lookup is tested by changing
 * HOME and XDG_DATA_HOME for the process and putting them back before anything is compared.
 */
#include "ReadOnlyFolder.h"
#include "ground/Environment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Where the program keeps its settings: its own folder when it may write
// there, the user's data folder otherwise, an override always.
class TestProgramFolder : public QObject
{
    Q_OBJECT
private slots:
    void programDir_data();
    void programDir();
    void userDataFolderIsTheProgramsOwn();
};

void TestProgramFolder::programDir_data()
{
    QTest::addColumn<QString>("overridden");
    QTest::addColumn<bool>("executableDirWritable");
    QTest::addColumn<QString>("expected"); // exe, data or the override
    // A null string stands for "no override".
    QTest::newRow("writable program folder") << QString() << true << "exe";
    QTest::newRow("read-only program folder") << QString() << false << "data";
    QTest::newRow("override beats a writable folder") << "/some/where" << true << "/some/where";
    QTest::newRow("override beats a read-only folder") << "/some/where" << false << "/some/where";
}

void TestProgramFolder::programDir()
{
    QFETCH(QString, overridden);
    QFETCH(bool, executableDirWritable);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString exe = root.filePath("bin");
    // Deliberately not created here, as the last check asks whether the choice itself made it.
    const QString data = root.filePath("home/.local/share/qvl-battery-viewer");
    QVERIFY(QDir().mkpath(exe));
    QString chosen;
    {
        // The optional lets the guard exist only in the read-only rows and ends it with the block,
        // before the temporary folder is removed.
        std::optional<ReadOnlyFolder> readOnly;
        if (!executableDirWritable)
            readOnly.emplace(exe);
        chosen = SystemEnvironment::chooseProgramDir(overridden, exe, data);
    }
    // "exe" and "data" become the paths above; anything else, such as "/some/where", is the
    // expected path itself.
    const QString want = expected == "exe" ? exe : expected == "data" ? data : expected;
    QCOMPARE(chosen, want);
    // The user's folder is made, so that Save can write there at once.
    QCOMPARE(QFileInfo(data).isDir(), expected == "data");
}

void TestProgramFolder::userDataFolderIsTheProgramsOwn()
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Without this variable the folder has to be derived from HOME.
    qunsetenv("XDG_DATA_HOME");
    const QString plain = SystemEnvironment::userDataDir();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    const QString moved = SystemEnvironment::userDataDir();
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once.
    qputenv("HOME", savedHome);
    // qgetenv gives a null array for a variable that was not set; writing that back would leave it
    // set but empty.
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
    QCOMPARE(plain, home.filePath(".local/share/qvl-battery-viewer"));
    QCOMPARE(moved, home.filePath("data/qvl-battery-viewer"));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_environment.moc"
