/*
 * Assigns icons from one image list to the main window's buttons and reading tabs, and to the line
 * configuration dialog's two buttons. Each index is also stored as the "imageIndex" property,
 * because a QIcon does not tell which list entry it came from.
 */
#include "WindowPictures.h"

#include "ui/pictures/ImageList.h"
#include "ui/settings/LineConfigDialog.h"
#include "MainWindowUi.h"

#include <QTabWidget>
#include <QToolButton>

namespace {
void show(QAbstractButton* button, const ImageList& list, int index)
{
    button->setIcon(list.icon(index));
    button->setProperty("imageIndex", index);
}
} // namespace

void WindowPictures::apply(const MainWindowUi& ui, QWidget* historyPage, const ImageList& list)
{
    // A button and its related page share an index, for example 65 for infoButton and infoPage;
    // change both tables together.
    const std::pair<QToolButton*, int> buttons[] = {
        {ui.portSettingsButton, 16},    {ui.lineConfigButton, 16},        {ui.connectButton, 120}, {ui.disconnectButton, 168},
        {ui.saveButton, 49},        {ui.loadButton, 157}, {ui.closeButton, 35},    {ui.sendButton, 131},
        {ui.batteryDetailsButton, 14}, {ui.infoButton, 65},          {ui.statisticsButton, 69},    {ui.exportButton, 82}};
    for (const auto& [button, index] : buttons)
        show(button, list, index);
    const std::pair<QWidget*, int> tabs[] = {
        {ui.unitsPage, 14}, {ui.infoPage, 65}, {ui.exportFilePage, 82}, {historyPage, 69}};
    for (const auto& [page, index] : tabs) {
        ui.readingPages->setTabIcon(ui.readingPages->indexOf(page), list.icon(index));
        // A tab is not a widget and cannot carry a property, so the index is kept on its page.
        page->setProperty("imageIndex", index);
    }
}

void WindowPictures::apply(LineConfigDialog& dialog, const ImageList& list)
{
    show(dialog.OKBtn, list, 20);
    show(dialog.CancelBtn, list, 27);
}
