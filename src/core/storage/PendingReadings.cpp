#include "PendingReadings.h"

#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char* const Keys[] = {"unit", "volt", "volt_state", "temp_state", "coulomb", "coulomb_wh"};

QString* fieldOf(UnitRecord& r, int i)
{
    QString* fields[] = {&r.unit, &r.volt, &r.voltState, &r.tempState, &r.coulomb, &r.coulombWh};
    return fields[i];
}
} // namespace

PendingReadings::PendingReadings(const QString& programDir) : m_path(QDir(programDir).filePath(FileName)) {}

int PendingReadings::readingCount() const
{
    int count = 0;
    for (const Reply& reply : m_replies)
        count += int(reply.size());
    return count;
}

QByteArray PendingReadings::encode(const Reply& reply)
{
    QJsonArray readings;
    for (UnitRecord r : reply) {
        QJsonObject o;
        o.insert(QStringLiteral("created"), r.created.toString(Qt::ISODateWithMs));
        for (int i = 0; i < 6; ++i)
            o.insert(QLatin1String(Keys[i]), *fieldOf(r, i));
        readings.append(o);
    }
    return QJsonDocument(readings).toJson(QJsonDocument::Compact);
}

bool PendingReadings::decode(const QByteArray& line, Reply* reply)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    reply->clear();
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject o = value.toObject();
        UnitRecord r;
        r.created = QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODateWithMs);
        if (!r.created.isValid())
            return false;
        for (int i = 0; i < 6; ++i)
            *fieldOf(r, i) = o.value(QLatin1String(Keys[i])).toString();
        reply->append(r);
    }
    return !reply->isEmpty();
}

void PendingReadings::load()
{
    m_replies.clear();
    m_damaged = 0;
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot read the waiting readings in \"%1\": %2")
                           .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        Reply reply;
        if (decode(line, &reply))
            m_replies.append(reply);
        else
            ++m_damaged;
    }
}

void PendingReadings::append(const Reply& reply)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw AppError(QStringLiteral("Cannot keep the readings in \"%1\": %2")
                           .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    const qint64 oldSize = file.size();
    if (const auto reason = WholeFileWriter::writeThrough(file, encode(reply) + '\n')) {
        // A cut line would glue itself to the next reply's.
        file.resize(oldSize);
        throw AppError(QStringLiteral("Cannot keep the readings in \"%1\": %2")
                           .arg(QDir::toNativeSeparators(m_path), *reason));
    }
    m_replies.append(reply);
}

void PendingReadings::removeFirst()
{
    if (m_replies.isEmpty())
        return;
    m_replies.removeFirst();
    rewrite();
}

void PendingReadings::rewrite()
{
    if (m_replies.isEmpty()) {
        QFile::remove(m_path);
        return;
    }
    // Replaced whole, so a crash or a full disk leaves the old list or the new one, never half.
    QByteArray content;
    for (const Reply& reply : m_replies)
        content += encode(reply) + '\n';
    try {
        WholeFileWriter(m_path).write(content);
    } catch (const AppError& error) {
        throw AppError(QStringLiteral("Cannot update the waiting readings: %1").arg(error.text()));
    }
}
