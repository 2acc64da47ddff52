#pragma once

class ImageList;
class QWidget;
class VavAvurirConfigDlgForm;
struct MainWindowUi;

// Which picture of the shared image list each button and tab shows.
namespace WindowPictures {
void apply(const MainWindowUi& ui, QWidget* historyPage, const ImageList& list);
void apply(VavAvurirConfigDlgForm& dialog, const ImageList& list);
} // namespace WindowPictures
