/*
 * Exports the memory store to a CSV file and shows the outcome in the main window. prepareFile()
 * settles the path, CsvExporter writes the file and returns preview lines, and run() displays
 * them. The automatic flag decides how the operator hears of it: an automatic run opens no dialog
 * here and passes errors up to its caller.
 */
#include "ReadingsExport.h"

#include "../app/AppError.h"
#include "../app/Environment.h"
#include "../app/ErrorReport.h"
#include "../app/MainWindowUi.h"
#include "../app/UserDialogs.h"
#include "../console/ConsoleView.h"
#include "../storage/MemoryReadingStore.h"
#include "CsvExporter.h"
#include "ExportFolder.h"

#include <QLabel>
#include <QLineEdit>

ReadingsExport::ReadingsExport(const MainWindowUi& ui, Environment& environment, UserDialogs& dialogs,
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
        // The operator has now seen the error, so the empty path only tells run() to stop.
        m_dialogs.message(ErrorReport::Title, error.text(), UserDialogs::Icon::Error);
        return QString();
    }
}

void ReadingsExport::run(bool automatic)
{
    const QString path = prepareFile(automatic);
    if (path.isEmpty())
        return;
    m_ui.ExportfilenameLabel->setText(path);
    // Cleared before the export, so lines of an earlier file do not stand under the new name if
    // this one throws.
    m_ui.ExportSynEdit->clearText();
    const CsvExporter::Result result = CsvExporter::exportTo(path, m_store, m_ui.FieldDelimEdit->text());
    QStringList preview = result.preview;
    // The preview holds the end of the file when it is incomplete, hence the note goes on top and
    // the cursor to the bottom.
    if (!result.previewComplete)
        preview.prepend(QStringLiteral("(earlier lines of the file are not shown)"));
    m_ui.ExportSynEdit->setLines(preview);
    m_ui.ExportSynEdit->moveCursor(QTextCursor::End);
    const QString done = QStringLiteral("Export to file \"%1\" completed!").arg(path);
    if (automatic)
        m_ui.StatusMessage->setText(done);
    else
        m_dialogs.message(ErrorReport::Title, done, UserDialogs::Icon::Information);
}
