/*
 * Makes the export folder when it is missing and returns the path of the day's file in it, without
 * creating the file.
 */
#include "ExportFolder.h"

#include "ground/AppError.h"
#include "CsvExporter.h"

#include <QDir>

namespace {
QString preparedFolder(const QString& documentsDir)
{
    const QString folder = CsvExporter::folderPath(documentsDir);
    // mkpath() also succeeds for an existing folder, so later exports pass.
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Error creating directory \"%1\"!").arg(folder));
    return folder;
}
} // namespace

QString ExportFolder::prepareFile(const QString& documentsDir, const QDate& day)
{
    return preparedFolder(documentsDir) + CsvExporter::fileName(day);
}

QString ExportFolder::prepareCellsFile(const QString& documentsDir, const QDate& day)
{
    return preparedFolder(documentsDir) + CsvExporter::cellsFileName(day);
}
