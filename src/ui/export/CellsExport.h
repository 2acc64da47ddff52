#pragma once

#include <QString>

class ConsoleView;
class Environment;
class LastCellSweep;
class QLabel;
class QLineEdit;
class UserDialogs;

// "Export cells (csv)": the last sweep's cells to the day's cell file beside
// the readings' one, with the quote character of the readings' export; the
// file's name and preview go to the export page as theirs do.
class CellsExport
{
public:
    struct Widgets
    {
        QLineEdit* quoteEdit = nullptr;
        QLabel* exportFileLabel = nullptr;
        ConsoleView* exportPreview = nullptr;
    };

    CellsExport(const Widgets& ui, const Environment& environment, UserDialogs& dialogs, const LastCellSweep& sweep);

    // Throws AppError when the folder or the file cannot be made or written;
    // says the outcome to the operator, who clicked.
    void run();

private:
    Widgets m_ui;
    const Environment& m_environment;
    UserDialogs& m_dialogs;
    const LastCellSweep& m_sweep;
};
