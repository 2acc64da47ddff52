#pragma once

class ImageList;
class QWidget;

// Which picture of the shared list a button or page shows is noted when the
// control is made; the pictures appear once the list exists, which is made
// after the window.
namespace PictureIndex {
void set(QWidget* control, int index);
// Each button under `root` that names a picture shows it, and so does the tab
// of each page that names one.
void showAll(QWidget* root, const ImageList& list);
} // namespace PictureIndex
