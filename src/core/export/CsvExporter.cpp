/*
 * Formats readings as CSV lines and appends them to a file without rewriting what it holds.
 * exportTo() builds the lines for appendLines(), which creates a missing file, detects its format
 * from the first bytes, checks that the new text fits, writes at the old end and reads back a
 * preview. These checks come before the rows are written, so a refusal leaves the existing content
 * alone. headerLine() and recordLine() walk the same column list, which keeps values under their
 * names.
 */
#include "CsvExporter.h"

#include "ground/AppError.h"
#include "ground/TextFileFormat.h"
#include "ground/WholeFileWriter.h"
#include "core/storage/ReadingStore.h"

#include <QFile>

QString CsvExporter::folderPath(const QString& documentsDir)
{
    return documentsDir + QStringLiteral("/QVLVavAvurir/");
}

QString CsvExporter::fileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_QVLVavAvurirSC0500A_export.csv");
}

QString CsvExporter::cellsFileName(const QDate& day)
{
    // A name ending in _export.csv becomes one ending in _export_cells.csv.
    QString name = fileName(day);
    return name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("_cells"));
}

QString CsvExporter::headerLine(const ReadingStore& store)
{
    QStringList names;
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        names << store.columnName(def.column);
    return names.join(QLatin1Char(Separator));
}

QString CsvExporter::recordLine(const ReadingStore& store, int row, const QString& quote)
{
    QStringList values;
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        values << quoted(store.valueText(row, def.column), quote);
    return values.join(QLatin1Char(Separator));
}

QString CsvExporter::quoted(QString value, const QString& quote)
{
    // A double quote inside the value would end the field early, so it becomes a single one: 5" is
    // written as "5'".
    if (quote == QLatin1String("\""))
        value.replace(QLatin1Char('"'), QLatin1Char('\''));
    // A line break would split the record over two lines. A CR LF pair becomes two spaces.
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return quote + value + quote;
}

namespace {
QString cannotWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write the export file \"%1\": %2").arg(path, reason);
}

QStringList previewOf(QFile& file, const TextFileFormat& format, bool* complete)
{
    const qint64 size = file.size();
    // The preview starts at most FullPreviewLimit bytes before the end, but not inside the byte
    // order mark. The next line moves it back to a whole code unit: with a mark and units of 2
    // bytes, 1001 becomes 1001 - (999 % 2) = 1000.
    qint64 from = std::max<qint64>(format.bomSize(), size - CsvExporter::FullPreviewLimit);
    from -= (from - format.bomSize()) % format.unitSize();
    file.seek(from);
    QByteArray bytes = file.readAll();
    QString text = format.decode(bytes);
    *complete = from == format.bomSize();
    if (format.lineEnd == QLatin1String("\r\n"))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else
        text.replace(format.lineEnd, QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!*complete && lines.size() > 1)
        lines.removeFirst(); // most likely cut in the middle
    return lines;
}
} // namespace

CsvExporter::Result CsvExporter::exportTo(const QString& path, const ReadingStore& store,
                                          const QString& quote)
{
    QStringList lines;
    lines.reserve(store.rowCount());
    for (int row = 0; row < store.rowCount(); ++row)
        lines << recordLine(store, row, quote);
    return appendLines(path, headerLine(store), lines);
}

CsvExporter::Result CsvExporter::appendLines(const QString& path, const QString& header, const QStringList& lines)
{
    Result result;
    if (!QFile::exists(path)) {
        // The header is written without a line end, because the loop below puts one before a row
        // and not after it.
        WholeFileWriter(path).write(header.toUtf8());
        result.created = true;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw AppError(
            QStringLiteral("Cannot open the export file \"%1\": %2").arg(path, file.errorString()));
    const qint64 originalSize = file.size();
    const QByteArray head = file.read(SniffedBytes);
    const TextFileFormat format = TextFileFormat::detect(head);
    // Rows in a guessed encoding would mix two encodings in one file.
    if (!format.doubt.isEmpty())
        throw AppError(QStringLiteral("Cannot read the export file \"%1\": %2").arg(path, format.doubt));
    // Four bytes are enough to hold the last character in UTF-8 or UTF-16, so the tail shows
    // whether the file stops inside one.
    file.seek(std::max<qint64>(0, originalSize - 4));
    if (const int cut = format.cutEnd(file.read(4), originalSize))
        throw AppError(cannotWrite(path, format.cutEndReason(cut)));

    QString added;
    for (qsizetype row = 0; row < lines.size(); ++row) {
        if (!format.empty || row > 0)
            added += format.lineEnd;
        added += lines[row];
    }
    if (!added.isEmpty()) {
        if (!format.canEncode(added))
            throw AppError(cannotWrite(
                path, QStringLiteral("the file is written in %1, which lacks characters of the readings")
                          .arg(format.name())));
        const QByteArray bytes = format.encode(added);
        // While the file is shorter than SniffedBytes, the new rows become part of what the next
        // export examines. The combined beginning is therefore tested now; a full head can't be
        // changed by appending.
        if (head.size() < SniffedBytes && !format.keepsReading((head + bytes).left(SniffedBytes)))
            throw AppError(
                cannotWrite(path, QStringLiteral("with the new rows it would no longer read as %1 for sure")
                                      .arg(format.name())));
        // The reads above moved the position, and the rows have to start at the old end.
        if (!file.seek(originalSize))
            throw AppError(cannotWrite(path, file.errorString()));
        if (const auto reason = WholeFileWriter::writeThrough(file, bytes)) {
            file.resize(originalSize); // what the file held stays as it was
            throw AppError(cannotWrite(path, *reason));
        }
    }
    result.preview = previewOf(file, format, &result.previewComplete);
    return result;
}
