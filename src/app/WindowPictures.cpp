/*
 * Assigns pictures from one image list to buttons and tabs by fixed index. A button and the tab it
 * relates to share an index, as InfoBtn and BatInfoPage do with 65, so change both together.
 */
#include "WindowPictures.h"

#include "../resources/ImageList.h"
#include "../settings/VavAvurirConfigDlg.h"
#include "MainWindowUi.h"

#include <QTabWidget>
#include <QToolButton>

namespace {
void show(QAbstractButton* button, const ImageList& list, int index)
{
    button->setIcon(list.icon(index));
    // Keeps the index readable on the widget, since a QIcon does not tell where it came from.
    button->setProperty("imageIndex", index);
}
} // namespace

void WindowPictures::apply(const MainWindowUi& ui, QWidget* historyPage, const ImageList& list)
{
    const std::pair<QToolButton*, int> buttons[] = {
        {ui.SettingsBtn, 16},    {ui.ConfigBtn, 16},        {ui.ConnectBtn, 120}, {ui.DisconnectBtn, 168},
        {ui.SaveBtn, 49},        {ui.LoadSettingsBtn, 157}, {ui.CloseBtn, 35},    {ui.SendCmdBtn, 131},
        {ui.BatteryDataBtn, 14}, {ui.InfoBtn, 65},          {ui.StatsBtn, 69},    {ui.ExportBtn, 82}};
    for (const auto& [button, index] : buttons)
        show(button, list, index);
    // The history page is passed in separately because it is not a member of MainWindowUi. It must
    // not be null, as the loop sets a property on it.
    const std::pair<QWidget*, int> tabs[] = {
        {ui.UnitStatPage, 14}, {ui.BatInfoPage, 65}, {ui.ExportFileSheet, 82}, {historyPage, 69}};
    for (const auto& [page, index] : tabs) {
        ui.RzPageControl1->setTabIcon(ui.RzPageControl1->indexOf(page), list.icon(index));
        page->setProperty("imageIndex", index);
    }
}

void WindowPictures::apply(VavAvurirConfigDlgForm& dialog, const ImageList& list)
{
    show(dialog.OKBtn, list, 20);
    show(dialog.CancelBtn, list, 27);
}
