/*
 * Writes the stored readings to the day's CSV file and reports the outcome. run() first gets a
 * path from prepareFile(), then empties the preview, exports, and shows the preview lines the
 * exporter returned. The automatic flag goes through both methods and picks where messages go, so
 * that an export nobody clicked opens no box.
 */
#include "ReadingsExport.h"

#include "ui/widgets/StatusLine.h"

#include "ground/AppError.h"
#include "ground/Environment.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/console/ConsoleView.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/export/CsvExporter.h"
#include "core/export/ExportFolder.h"

#include <QLabel>
#include <QLineEdit>

ReadingsExport::ReadingsExport(const Widgets& ui, Environment& environment, UserDialogs& dialogs,
                               const MemoryReadingStore& store)
    : m_ui(ui), m_environment(environment), m_dialogs(dialogs), m_store(store)
{
}

QString ReadingsExport::prepareFile(bool automatic)
{
    try {
        return ExportFolder::prepareFile(m_environment.documentsDir(), m_environment.now().date());
    } catch (const AppError& error) {
        if (automatic)
            throw;
        m_dialogs.message(ErrorReport::Title, error.text(), UserDialogs::Icon::Error);
        return QString();
    }
}

void ReadingsExport::run(bool automatic)
{
    const QString path = prepareFile(automatic);
    // Empty means the failure has already been told, so no second message follows.
    if (path.isEmpty())
        return;
    m_ui.exportFileLabel->setText(path);
    m_ui.exportPreview->clearText();
    // This runs outside prepareFile()'s try: an exception from here reaches the caller in both
    // modes, after the old preview has been cleared.
    const CsvExporter::Result result = CsvExporter::exportTo(path, m_store, m_ui.quoteEdit->text());
    QStringList preview = result.preview;
    if (!result.previewComplete)
        preview.prepend(QStringLiteral("(earlier lines of the file are not shown)"));
    m_ui.exportPreview->setLines(preview);
    m_ui.exportPreview->moveCursor(QTextCursor::End);
    const QString done = QStringLiteral("Export to file \"%1\" completed!").arg(path);
    if (automatic)
        m_ui.statusLine->say(StatusLine::Source::Export, done);
    else
        m_dialogs.message(ErrorReport::Title, done, UserDialogs::Icon::Information);
}
