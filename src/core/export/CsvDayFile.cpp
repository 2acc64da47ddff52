/*
 * Turns each update that carries a module table into an append to the day's CSV file, remembering
 * the last failure's text between updates.
 */
#include "CsvDayFile.h"

#include "CsvExporter.h"
#include "core/updates/StackUpdate.h"
#include "ground/AppError.h"
#include "ground/Environment.h"

#include <QDir>

CsvDayFile::CsvDayFile(const QString& folder, const ReadingStore& latest, const QString& quote,
                       const Environment& clock, QObject* parent)
    : QObject(parent), m_folder(folder), m_latest(latest), m_quote(quote), m_clock(clock)
{
}

void CsvDayFile::take(const StackUpdate& update)
{
    if (!update.content<ModuleTableReading>())
        return;
    // Worked out for every table, so the first one after midnight goes to the new day's file.
    const QString path = QDir(m_folder).filePath(CsvExporter::fileName(m_clock.now().date()));
    try {
        if (!QDir().mkpath(m_folder))
            throw AppError(QStringLiteral("Cannot make the export folder %1").arg(m_folder));
        CsvExporter::exportTo(path, m_latest, m_quote);
        if (!m_failure.isEmpty())
            emit event(QStringLiteral("Writing %1 again").arg(path));
        m_failure.clear();
    } catch (const AppError& error) {
        // A different error text is reported even when no write succeeded in between.
        if (error.text() != m_failure)
            emit event(error.text());
        m_failure = error.text();
    }
}
