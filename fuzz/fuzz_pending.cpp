// Readings that wait for the database, in a file a crash, a full disk or a
// hand may have left: every line that reads is handed on once and in order,
// and reads back the same after encoding; every other line with content is
// kept aside byte for byte; once all is taken nothing waits and the file goes.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/storage/PendingReadings.h"

#include <QDeadlineTimer>
#include <QDir>

namespace {
bool sameReply(const PendingReadings::Reply& a, const PendingReadings::Reply& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const UnitRecord& x = a[i];
        const UnitRecord& y = b[i];
        if (x.unit != y.unit || x.volt != y.volt || x.voltState != y.voltState || x.tempState != y.tempState ||
            x.coulomb != y.coulomb || x.coulombWh != y.coulombWh || x.created != y.created)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int batch = 1 + input.pick(5);
    const QByteArray bytes = input.rest();
    const QString dir = scratchPath(QStringLiteral("pending"));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + PendingReadings::FileName;
    writeWhole(path, bytes);

    QList<PendingReadings::Reply> expected;
    QList<QByteArray> damaged;
    bool canonical = true;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray content = line.trimmed();
        if (content.isEmpty())
            continue;
        PendingReadings::Reply reply;
        if (PendingReadings::decode(content, &reply)) {
            expected.append(reply);
            canonical = canonical && PendingReadings::encode(reply) == content;
        } else {
            damaged.append(line);
        }
    }

    PendingReadings pending(dir);
    FUZZ_CHECK(pending.count(QDeadlineTimer(QDeadlineTimer::Forever)));
    QList<PendingReadings::Reply> taken;
    for (;;) {
        const QList<PendingReadings::Reply> replies = pending.read(batch);
        if (replies.isEmpty())
            break;
        taken += replies;
        pending.forgetRead();
    }
    FUZZ_CHECK(pending.problem().isEmpty());
    FUZZ_CHECK(taken.size() == expected.size());
    for (qsizetype i = 0; i < taken.size(); ++i) {
        FUZZ_CHECK(sameReply(taken[i], expected[i]));
        PendingReadings::Reply back;
        FUZZ_CHECK(PendingReadings::decode(PendingReadings::encode(taken[i]), &back));
        FUZZ_CHECK(sameReply(back, taken[i]));
    }

    FUZZ_CHECK(pending.damagedLines() == damaged.size());
    const QByteArray aside = readWhole(pending.damagedPath());
    qsizetype at = 0;
    for (const QByteArray& line : damaged) {
        at = aside.indexOf(line, at);
        FUZZ_CHECK(at >= 0);
        at += line.size();
    }

    FUZZ_CHECK(pending.isEmpty());
    // The files this program writes are counted exactly.
    if (canonical)
        FUZZ_CHECK(pending.readingCount() == 0);
    pending.settle();
    FUZZ_CHECK(!QFile::exists(path));
    return 0;
}
