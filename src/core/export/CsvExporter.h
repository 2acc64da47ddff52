#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class ReadingStore;

// Appends the readings of a store to the day's CSV file: ";" between fields,
// every value between the quote character (none when empty), a header line
// only when the file is new. The file keeps the encoding and line ends it was
// found with; no line end follows the last line.
//
// Only the new lines are written (appended), so the cost follows the rows
// added, not the size of the day's file, and a failed write leaves the rows
// the file already held untouched.
class CsvExporter
{
public:
    static constexpr char Separator = ';';
    static constexpr qint64 FullPreviewLimit = qint64(256) * 1024;
    // The file's beginning that tells its encoding.
    static constexpr qint64 SniffedBytes = qint64(64) * 1024;

    static QString folderPath(const QString& documentsDir);
    static QString fileName(const QDate& day);
    // The day's file of the cells: the readings' name with "_cells" before its extension.
    static QString cellsFileName(const QDate& day);
    static QString headerLine(const ReadingStore& store);
    static QString recordLine(const ReadingStore& store, int row, const QString& quote);
    // `value` between the quote character, made safe for one field of one line.
    static QString quoted(QString value, const QString& quote);

    struct Result
    {
        bool created = false; // the file was new: it got the header line
        QStringList preview; // the file's lines, or its newest lines for a large file
        bool previewComplete = true;
    };
    // Throws AppError naming the file when it cannot be read or written, when
    // its encoding cannot be told for sure, or when it ends inside a character.
    static Result exportTo(const QString& path, const ReadingStore& store, const QString& quote);
    // The same for any rows: `header` goes in only when the file is new.
    static Result appendLines(const QString& path, const QString& header, const QStringList& lines);
};
