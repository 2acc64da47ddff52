// What waits for the database (readings, cell tables, alarms), in a file a
// crash, a full disk or a hand may have left: every line that reads is handed
// on once and in order, and reads back the same after encoding; every other line with content is
// kept aside byte for byte; once all is taken nothing waits and the file goes.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/storage/PendingEntry.h"
#include "core/storage/PendingReadings.h"

#include <QDeadlineTimer>
#include <QDir>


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

    QList<PendingEntry> expected;
    QList<QByteArray> damaged;
    bool canonical = true;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray content = line.trimmed();
        if (content.isEmpty())
            continue;
        PendingEntry entry;
        if (PendingEntry::decode(content, &entry)) {
            expected.append(entry);
            canonical = canonical && entry.encode() == content;
        } else {
            damaged.append(line);
        }
    }

    PendingReadings pending(dir);
    FUZZ_CHECK(pending.count(QDeadlineTimer(QDeadlineTimer::Forever)));
    QList<PendingEntry> taken;
    for (;;) {
        const QList<PendingEntry> entries = pending.read(batch);
        if (entries.isEmpty())
            break;
        taken += entries;
        pending.forgetRead();
    }
    FUZZ_CHECK(pending.problem().isEmpty());
    FUZZ_CHECK(taken.size() == expected.size());
    for (qsizetype i = 0; i < taken.size(); ++i) {
        const QByteArray encoded = taken[i].encode();
        FUZZ_CHECK(encoded == expected[i].encode());
        PendingEntry back;
        FUZZ_CHECK(PendingEntry::decode(encoded, &back));
        FUZZ_CHECK(back.encode() == encoded);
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
