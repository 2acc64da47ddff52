#pragma once

#include <QDate>
#include <QString>

// Where the day's CSV export goes: a folder under the documents folder,
// made when missing.
class ExportFolder
{
public:
    // The file's path for `day`; throws AppError naming the folder when it
    // cannot be made.
    static QString prepareFile(const QString& documentsDir, const QDate& day);
    // The day's file of the cells, beside the readings' one.
    static QString prepareCellsFile(const QString& documentsDir, const QDate& day);
};
