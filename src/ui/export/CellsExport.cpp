/*
 * Writes the sweep's cells to the day's file, then fills the preview and confirms with a box.
 * Exceptions are not caught, so after a failure neither of these last two steps happens.
 */
#include "CellsExport.h"

#include "core/cells/LastCellSweep.h"
#include "core/export/CellCsvExporter.h"
#include "core/export/ExportFolder.h"
#include "ground/Environment.h"
#include "ui/console/ConsoleView.h"
#include "ui/dialogs/ErrorReport.h"
#include "ui/dialogs/UserDialogs.h"

#include <QLabel>
#include <QLineEdit>

// Only references and widget pointers are kept: they must outlive this object, and run() needs all
// three widgets set.
CellsExport::CellsExport(const Widgets& ui, const Environment& environment, UserDialogs& dialogs,
                         const LastCellSweep& sweep)
    : m_ui(ui), m_environment(environment), m_dialogs(dialogs), m_sweep(sweep)
{
}

void CellsExport::run()
{
    const QString path = ExportFolder::prepareCellsFile(m_environment.documentsDir(), m_environment.now().date());
    m_ui.exportFileLabel->setText(path);
    // Emptied before writing, so a failed export does not leave an earlier preview under the new
    // name.
    m_ui.exportPreview->clearText();
    const CsvExporter::Result result = CellCsvExporter::exportTo(path, m_sweep, m_ui.quoteEdit->text());
    QStringList preview = result.preview;
    if (!result.previewComplete)
        preview.prepend(QStringLiteral("(earlier lines of the file are not shown)"));
    m_ui.exportPreview->setLines(preview);
    m_ui.exportPreview->moveCursor(QTextCursor::End);
    m_dialogs.message(ErrorReport::Title, QStringLiteral("Export to file \"%1\" completed!").arg(path),
                      UserDialogs::Icon::Information);
}
