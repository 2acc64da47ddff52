#pragma once

class ImageList;
class QWidget;
class LineConfigDialog;
struct MainWindowUi;

// Which picture of the shared image list each button and tab shows.
namespace WindowPictures {
void apply(const MainWindowUi& ui, QWidget* historyPage, const ImageList& list);
void apply(LineConfigDialog& dialog, const ImageList& list);
} // namespace WindowPictures
