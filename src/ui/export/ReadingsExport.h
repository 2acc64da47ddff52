#pragma once

#include <QString>

class Environment;
class MemoryReadingStore;
class UserDialogs;
struct MainWindowUi;

// The export of the memory store's readings to the day's CSV file, with the
// file's name, preview and outcome on the window's export page.
class ReadingsExport
{
public:
    ReadingsExport(const MainWindowUi& ui, Environment& environment, UserDialogs& dialogs,
                   const MemoryReadingStore& store);

    // The day's file, its folder made when missing. A failure is told to the
    // operator and gives an empty path; an automatic export throws it instead,
    // since nobody clicked and it must not block.
    QString prepareFile(bool automatic);
    // `automatic`: started by an interpreted unit reply rather than the button;
    // its outcome then goes to the status line instead of a box.
    void run(bool automatic);

private:
    const MainWindowUi& m_ui;
    Environment& m_environment;
    UserDialogs& m_dialogs;
    const MemoryReadingStore& m_store;
};
