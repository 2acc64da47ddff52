#include "ExportFolder.h"

#include "ground/AppError.h"
#include "CsvExporter.h"

#include <QDir>

QString ExportFolder::prepareFile(const QString& documentsDir, const QDate& day)
{
    const QString folder = CsvExporter::folderPath(documentsDir);
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Error creating directory \"%1\"!").arg(folder));
    return folder + CsvExporter::fileName(day);
}
