#include "PendingReadings.h"

#include "ReadingSchema.h"
#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    for (const UnitRecord& r : reply) {
        QJsonObject o;
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            if (def.type == ReadingColumnDef::Type::DateTime)
                o.insert(def.waitingKey, r.created.toString(Qt::ISODateWithMs));
            else if (def.text)
                o.insert(def.waitingKey, r.*def.text);
        }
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
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            if (def.type == ReadingColumnDef::Type::DateTime)
                r.created = QDateTime::fromString(o.value(def.waitingKey).toString(), Qt::ISODateWithMs);
            else if (def.text)
                r.*def.text = o.value(def.waitingKey).toString();
        }
        if (!r.created.isValid())
            return false;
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
