/*
 * Keeps undelivered notices in a JSON file between two runs. keep() writes them at the end through
 * save(); restore() takes them at the start and queues them in the notifier. Taking removes the
 * file, so the same notices are not read twice. Trouble with the file comes back from keep(),
 * take() and restore() as text, while save() lets its AppError through.
 */
#include "WaitingNoticeFile.h"

#include "Notifier.h"
#include "core/storage/PendingEntry.h"
#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Writing and reading share these names; a file written under other names counts as damaged.
const QString WaitingKey = QStringLiteral("waiting");
const QString StackKey = QStringLiteral("stack");
const QString ChannelsKey = QStringLiteral("channels");
const QString AlarmKey = QStringLiteral("notice");

// The alarm in the form the database's waiting file gives it.
QJsonObject encode(const WaitingNotice& waiting)
{
    const PendingEntry entry = PendingEntry::alarmChange(
        waiting.notice.raised ? PendingEntry::Kind::AlarmRaised : PendingEntry::Kind::AlarmCleared,
        waiting.notice.alarm);
    // The encoded entry is parsed again so that it sits in the file as a nested object and not as
    // a quoted string.
    return QJsonObject{{StackKey, waiting.notice.stack},
                       {ChannelsKey, QJsonArray::fromStringList(waiting.channels)},
                       {AlarmKey, QJsonDocument::fromJson(entry.encode()).object()}};
}

// A value that is no object becomes an empty one and fails at the first test. The entry must also
// be an alarm raised or cleared, as PendingEntry has a kind field of its own to tell them from the
// rest.
bool decode(const QJsonValue& value, WaitingNotice* waiting)
{
    const QJsonObject object = value.toObject();
    PendingEntry entry;
    if (!object.value(AlarmKey).isObject() || !object.value(StackKey).isString() ||
        !PendingEntry::decode(QJsonDocument(object.value(AlarmKey).toObject()).toJson(QJsonDocument::Compact),
                              &entry) ||
        (entry.kind != PendingEntry::Kind::AlarmRaised && entry.kind != PendingEntry::Kind::AlarmCleared))
        return false;
    waiting->notice = {entry.kind == PendingEntry::Kind::AlarmRaised, object.value(StackKey).toString(),
                       entry.alarm};
    waiting->channels.clear();
    for (const QJsonValue& channel : object.value(ChannelsKey).toArray())
        waiting->channels << channel.toString();
    // A notice that names no channel has nowhere to go and is refused.
    return !waiting->channels.isEmpty();
}
} // namespace

void WaitingNoticeFile::save(const QList<WaitingNotice>& waiting) const
{
    // A file not yet taken (its notifier was never made) keeps what it has.
    if (waiting.isEmpty())
        return;
    QJsonArray list;
    for (const WaitingNotice& notice : waiting)
        list.append(encode(notice));
    // Replaces what the file held, it does not add to it. Only the owner may read or write it.
    WholeFileWriter(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        .write(QJsonDocument(QJsonObject{{WaitingKey, list}}).toJson(QJsonDocument::Indented));
}

QString WaitingNoticeFile::keep(const QList<WaitingNotice>& waiting, const QString& when) const
{
    // save() does nothing for an empty list, so the loss message is about real notices.
    try {
        save(waiting);
    } catch (const AppError& error) {
        return QStringLiteral("%1 alarm(s) not notified are lost: %2").arg(waiting.size()).arg(error.text());
    }
    if (waiting.isEmpty())
        return QString();
    return QStringLiteral("%1 alarm(s) wait to be notified in %2; they are sent %3")
        .arg(waiting.size())
        .arg(m_path, when);
}

WaitingNoticeFile::Taken WaitingNoticeFile::take(int bound) const
{
    Taken taken;
    QFile file(m_path);
    // No file is the normal case when nothing was waiting, so it is not reported as a problem.
    if (!file.exists())
        return taken;
    // A file that cannot be opened stays where it is, unlike a damaged one.
    if (!file.open(QIODevice::ReadOnly)) {
        taken.problem = QStringLiteral("Cannot read the waiting notifications in %1: %2; they are not sent")
                            .arg(m_path, file.errorString());
        return taken;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    bool whole = error.error == QJsonParseError::NoError && document.object().value(WaitingKey).isArray();
    if (whole) {
        for (const QJsonValue& value : document.object().value(WaitingKey).toArray()) {
            WaitingNotice waiting;
            // One bad entry condemns the file: if the third of five fails, the two already read
            // are dropped below as well.
            if (!decode(value, &waiting)) {
                whole = false;
                break;
            }
            taken.notices.append(waiting);
        }
    }
    if (!whole) {
        taken.notices.clear();
        // QFile::rename() does not overwrite, so an older damaged file has to go first. Only the
        // latest one is kept.
        QFile::remove(damagedPath());
        const bool setAside = QFile::rename(m_path, damagedPath());
        taken.problem =
            setAside ? QStringLiteral("The waiting notifications in %1 are damaged and not sent; the file is kept as %2")
                           .arg(m_path, damagedPath())
                     : QStringLiteral("The waiting notifications in %1 are damaged and not sent").arg(m_path);
        // If it cannot be set aside it is deleted, so that the next start does not stumble over it
        // again.
        if (!setAside)
            QFile::remove(m_path);
        return taken;
    }
    // Removed before anything is sent: a crash after this point loses the notices, it does not
    // send them twice.
    QFile::remove(m_path);
    // As the full queue does: the oldest go.
    const qsizetype held = taken.notices.size();
    // The front of the list goes. With 12 held and a bound of 10 the first 2 are removed, and the
    // text names 12 held and 10 sent.
    if (held > bound) {
        taken.notices.remove(0, held - bound);
        taken.problem = QStringLiteral("%1 waiting notification(s) in %2 are more than the queue holds; "
                                       "the newest %3 are sent")
                            .arg(held)
                            .arg(m_path)
                            .arg(bound);
    }
    return taken;
}

// problem is written on each call, with an empty text when all went well, so it must not be null.
QString WaitingNoticeFile::restore(Notifier& notifier, QString* problem) const
{
    const Taken kept = take(notifier.maxQueued());
    *problem = kept.problem;
    // The line reports what the notifier says it queued, which need not be the number taken from
    // the file.
    const int queued = notifier.restore(kept.notices);
    if (queued == 0)
        return QString();
    return QStringLiteral("%1 alarm(s) kept at the last end wait to be notified; they are sent now").arg(queued);
}
