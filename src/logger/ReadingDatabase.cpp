/*
 * Passes the monitor's updates to the reading archive and turns what the archive reports into
 * lines for the journal. start() opens the archive and then calls logOn(), which gathers the
 * credentials and hands them over. When they cannot be read, a timer of this class calls logOn()
 * again. take() sorts each update to one of the store functions, and these catch the archive's
 * AppError and emit it as an event, so a failed write does not reach the monitor. The event lines
 * carry m_name, the form of the database value without its user info.
 */
#include "ReadingDatabase.h"

#include "core/updates/StackUpdate.h"

#include "core/storage/CipherPassPhrase.h"
#include "core/storage/HealthSchema.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "ground/Environment.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
// Whatever does not begin with "sqlite:", in any case of letters, counts as a server and so needs
// the credential file, a bare file path included.
bool isServer(const QString& database)
{
    return !database.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive);
}

QString publicName(const QString& database)
{
    if (!isServer(database))
        return database;
    QUrl url(database);
    url.setUserInfo(QString());
    return url.toString();
}
} // namespace

ReadingDatabase::ReadingDatabase(const QString& database, const Environment& environment, QObject* parent)
    : QObject(parent), m_environment(environment), m_database(database), m_name(publicName(database)),
      m_archive(environment.programDir())
{
    connect(&m_credentialRetry, &RetryBackoff::due, this, &ReadingDatabase::logOn);
    connect(&m_archive, &ArchiveHost::statusChanged, this, &ReadingDatabase::onStatus);
    connect(&m_archive, &ArchiveHost::logonFailed, this, &ReadingDatabase::onLogonFailed);
    connect(&m_archive, &ArchiveHost::pruned, this, &ReadingDatabase::pruned);
    connect(&m_archive, &ArchiveHost::pruneFailed, this, [this](const QString& text) {
        emit event(QStringLiteral("Database %1: %2").arg(m_name, text));
    });
    // Forgetting the last failure here lets the same failure be reported again if it returns after
    // a good logon.
    connect(&m_archive, &ArchiveHost::loggedOnNow, this, [this] {
        m_lastFailure.clear();
        emit event(QStringLiteral("Database %1 logged on").arg(m_name));
    });
}

void ReadingDatabase::onStatus(const QString& text)
{
    // Numbers become "#", so "3 waiting" and "14 waiting" have the same shape, "# waiting". The
    // same shape again within 60 s is dropped; another shape goes out at once.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QString shape = QString(text).replace(digits, QStringLiteral("#"));
    if (shape == m_statusShape && m_sinceStatus.isValid() && m_sinceStatus.elapsed() < StatusRepeatMs)
        return;
    m_statusShape = shape;
    // Restarted only when a line goes out, not when one is dropped, so a status that changes all
    // the time still gets its line once the minute is over.
    m_sinceStatus.start();
    emit event(text.isEmpty() ? QStringLiteral("Database %1: nothing waits").arg(m_name)
                              : QStringLiteral("Database %1: %2").arg(m_name, text));
}

void ReadingDatabase::start()
{
    // Readings are taken from now on: before the logon they wait in the file.
    m_archive.open();
    logOn();
}

void ReadingDatabase::logOn()
{
    LogonValues logon;
    logon.database = m_database;
    try {
        // An sqlite database skips this block and logs on with no user or password set, so it
        // needs no credential file.
        if (isServer(m_database)) {
            const OwnerOnlyFile::Notice notice = [this](const QString& text) { emit event(text); };
            const CredentialCipher cipher(CipherPassPhrase::load(m_environment, notice));
            const CredentialFile file(QDir(m_environment.programDir()).filePath(CredentialFile::FileName), cipher,
                                      notice);
            const OracleCredentials credentials = file.read();
            // A file can be read and still hold a password that cannot be used; the logon must not
            // go ahead with it.
            if (!credentials.passwordProblem.isEmpty())
                throw DatabaseError(credentials.passwordProblem);
            logon.username = credentials.OraUser;
            logon.password = credentials.OraPassword;
        }
    } catch (const AppError& error) {
        // schedule() sets the timer for the next logOn() and gives the wait that the line names.
        // The archive gets no logon this time.
        onLogonFailed(error.text(), m_credentialRetry.schedule());
        return;
    }
    // The credentials are read, so a later failure to read them starts again from the shortest
    // wait. Refused logons do not pass through this timer.
    m_credentialRetry.reset();
    m_archive.logOn(logon, ClientInfo);
}

void ReadingDatabase::onLogonFailed(const QString& text, int retryMs)
{
    // Serves both the credential failures above and the archive's refused logons. The same text
    // twice running is told once, so the seconds in the journal are those of the first attempt and
    // later waits are not shown.
    if (text != m_lastFailure)
        emit event(QStringLiteral("Database %1 cannot be used: %2; trying again in %3 s")
                       .arg(m_name, text)
                       .arg(retryMs / 1000));
    m_lastFailure = text;
}

void ReadingDatabase::store(const QList<ModuleReading>& reply)
{
    // Unlike the other store functions this one does not ask isOpen(): readings go to the archive
    // in either case, as it can keep them waiting.
    if (reply.isEmpty())
        return;
    try {
        m_archive.appendReadings(reply);
    } catch (const AppError& error) {
        emit event(QStringLiteral("Database %1: %2").arg(m_name, error.text()));
    }
}

int ReadingDatabase::waitingReadings() const
{
    return m_archive.state().waiting;
}

void ReadingDatabase::storeCells(const CellTable& table, const QDateTime& readAt)
{
    if (!m_archive.isOpen() || table.readings.isEmpty())
        return;
    try {
        m_archive.appendCells(table, readAt);
    } catch (const AppError& error) {
        emit event(QStringLiteral("Database %1: %2").arg(m_name, error.text()));
    }
}

void ReadingDatabase::storeAlarm(const Alarm& alarm)
{
    if (!m_archive.isOpen())
        return;
    try {
        // The alarm's own state decides between raising and clearing, not the event it came with.
        if (alarm.active())
            m_archive.alarmRaised(alarm);
        else
            m_archive.alarmCleared(alarm);
    } catch (const AppError& error) {
        emit event(QStringLiteral("Database %1: %2").arg(m_name, error.text()));
    }
}

// The order matters: an update goes to the first branch that fits, and only what is no table and
// no alarm is tried as a health listing. Cells without a valid reading time of their own take the
// time of the update.
void ReadingDatabase::take(const StackUpdate& update)
{
    if (const auto* table = update.content<ModuleTableReading>())
        store(table->modules);
    else if (const auto* cells = update.content<CellTable>())
        storeCells(*cells, update.reading.readAt.isValid() ? update.reading.readAt : update.time);
    else if (update.event == StackUpdate::Event::AlarmRaised || update.event == StackUpdate::Event::AlarmCleared)
        storeAlarm(update.alarm);
    else if (const std::optional<HealthRecord> health = HealthRecord::of(update))
        storeHealth(*health);
}

void ReadingDatabase::storeHealth(const HealthRecord& health)
{
    if (!m_archive.isOpen())
        return;
    try {
        m_archive.appendHealth(health);
    } catch (const AppError& error) {
        emit event(QStringLiteral("Database %1: %2").arg(m_name, error.text()));
    }
}
