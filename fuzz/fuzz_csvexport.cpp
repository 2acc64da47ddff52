// The day's CSV file as another program may have left it: rows are added
// behind the old bytes, which stay as they were, in the encoding the file
// was found in, so that the next export finds the same; a file that cannot
// be read for sure, that ends inside a character, or that the new rows would
// leave unreadable, is left untouched.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/export/CsvExporter.h"
#include "core/storage/MemoryReadingStore.h"
#include "ground/AppError.h"
#include "ground/TextFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString quote = input.pick(2) == 0 ? QStringLiteral("'") : QStringLiteral("\"");
    // A reading as a device may send it: any character of one byte.
    const QString volt = QString::fromLatin1(input.take(input.pick(16)));
    const QByteArray old = input.rest();
    const QString path = scratchPath(QStringLiteral("day.csv"));
    writeWhole(path, old);

    MemoryReadingStore store;
    store.open();
    store.appendReadings({{QStringLiteral("1"), volt, QStringLiteral("V3"), QStringLiteral("T3"), QStringLiteral("87"),
                           QStringLiteral("85"), QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33))}});
    const TextFileFormat oldFormat = TextFileFormat::detect(old.left(64 * 1024));
    try {
        CsvExporter::exportTo(path, store, quote);
    } catch (const AppError& error) {
        FUZZ_CHECK(readWhole(path) == old);
        FUZZ_CHECK(error.text().startsWith(QStringLiteral("Cannot ")));
        return 0;
    }
    const QByteArray saved = readWhole(path);
    FUZZ_CHECK(saved.startsWith(old));
    FUZZ_CHECK(saved.size() > old.size());
    const TextFileFormat savedFormat = TextFileFormat::detect(saved.left(64 * 1024));
    FUZZ_CHECK(savedFormat.doubt.isEmpty());
    FUZZ_CHECK(savedFormat.cutEnd(saved.right(4), saved.size()) == 0);
    if (!oldFormat.empty) {
        FUZZ_CHECK(savedFormat.encoding == oldFormat.encoding);
        FUZZ_CHECK(savedFormat.lineEnd == oldFormat.lineEnd);
    }
    return 0;
}
