#pragma once

#include <QString>

class ConsoleView;
class Environment;
class MemoryReadingStore;
class QLabel;
class StatusLine;
class QLineEdit;
class UserDialogs;

// The export of the memory store's readings to the day's CSV file, with the
// file's name, preview and outcome on the window's export page.
class ReadingsExport
{
public:
    // What the export reads and shows its work on.
    struct Widgets
    {
        QLineEdit* quoteEdit = nullptr; // the character each value is put between
        QLabel* exportFileLabel = nullptr;
        ConsoleView* exportPreview = nullptr;
        StatusLine* statusLine = nullptr; // an automatic export's outcome
    };

    ReadingsExport(const Widgets& ui, Environment& environment, UserDialogs& dialogs,
                   const MemoryReadingStore& store);

    // The day's file, its folder made when missing. A failure is told to the
    // operator and gives an empty path; an automatic export throws it instead,
    // since nobody clicked and it must not block.
    QString prepareFile(bool automatic);
    // `automatic`: started by an interpreted unit reply rather than the button;
    // its outcome then goes to the status line instead of a box.
    void run(bool automatic);

private:
    Widgets m_ui;
    Environment& m_environment;
    UserDialogs& m_dialogs;
    const MemoryReadingStore& m_store;
};
