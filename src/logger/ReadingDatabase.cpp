#include "ReadingDatabase.h"

#include "core/updates/StackUpdate.h"

#include "core/storage/CipherPassPhrase.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/ReadingSchema.h"
#include "ground/Environment.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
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
    : QObject(parent), m_environment(environment), m_name(publicName(database)),
      m_session(environment.programDir(), QStringLiteral("qvl-logger")), m_archive(m_session)
{
    m_session.LogonDatabase = database;
    connect(&m_logonRetry, &RetryBackoff::due, this, &ReadingDatabase::logOn);
    connect(&m_archive, &ReadingArchive::statusChanged, this, &ReadingDatabase::onStatus);
}

void ReadingDatabase::onStatus(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QString shape = QString(text).replace(digits, QStringLiteral("#"));
    if (shape == m_statusShape && m_sinceStatus.isValid() && m_sinceStatus.elapsed() < StatusRepeatMs)
        return;
    m_statusShape = shape;
    m_sinceStatus.start();
    emit event(text.isEmpty() ? QStringLiteral("Database %1: nothing waits").arg(m_name)
                              : QStringLiteral("Database %1: %2").arg(m_name, text));
}

bool ReadingDatabase::holdsSecret(const QString& database)
{
    return isServer(database) && !QUrl(database).password().isEmpty();
}

void ReadingDatabase::start()
{
    logOn();
}

void ReadingDatabase::logOn()
{
    try {
        if (!m_session.connected()) {
            if (isServer(m_session.LogonDatabase)) {
                const OwnerOnlyFile::Notice notice = [this](const QString& text) { emit event(text); };
                const CredentialCipher cipher(CipherPassPhrase::load(m_environment, notice));
                const CredentialFile file(QDir(m_environment.programDir()).filePath(CredentialFile::FileName),
                                          cipher, notice);
                const OracleCredentials credentials = file.read();
                if (!credentials.passwordProblem.isEmpty())
                    throw DatabaseError(credentials.passwordProblem);
                m_session.LogonUsername = credentials.OraUser;
                m_session.LogonPassword = credentials.OraPassword;
            }
            m_session.connect();
            m_session.sendClientInfo(ClientInfo);
        }
        m_archive.open();
    } catch (const AppError& error) {
        const int delayMs = m_logonRetry.schedule();
        if (error.text() != m_lastFailure)
            emit event(QStringLiteral("Database %1 cannot be used: %2; trying again in %3 s")
                           .arg(m_name, error.text())
                           .arg(delayMs / 1000));
        m_lastFailure = error.text();
        return;
    }
    m_lastFailure.clear();
    m_logonRetry.reset();
    emit event(QStringLiteral("Database %1 logged on").arg(m_name));
    emit loggedOnWith(m_session);
    // What waited before the logon is in the archive's file; it stores it from there.
    m_early.reset();
}

void ReadingDatabase::store(const QList<UnitRecord>& reply)
{
    if (reply.isEmpty())
        return;
    if (m_archive.isOpen()) {
        try {
            m_archive.appendReadings(reply);
        } catch (const AppError& error) {
            emit event(QStringLiteral("Database %1: %2").arg(m_name, error.text()));
        }
        return;
    }
    if (!m_early)
        m_early.emplace(m_environment.programDir());
    PendingReadings::Reply cut;
    for (const UnitRecord& reading : reply)
        cut.append(ReadingSchema::cut(reading, StoreKind::Database));
    m_early->append(cut);
    if (!m_early->problem().isEmpty())
        emit event(m_early->problem());
}

int ReadingDatabase::waitingReadings() const
{
    return m_archive.isOpen() ? m_archive.waitingReadings() : (m_early ? m_early->readingCount() : 0);
}

void ReadingDatabase::take(const StackUpdate& update)
{
    if (const auto* table = update.content<ModuleTableReading>())
        store(table->modules);
}
