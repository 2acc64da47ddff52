#pragma once

#include "ImageList.h"

#include <QStringList>
#include <memory>

class QColorDialog;
class QDialog;

// The shared pictures of the program's windows (QN5_STD_CMP_DM). The windows
// take every button and tab picture from buttonPictures by index.
class ImageModule
{
public:
    ImageModule();

    ImageList buttonPictures;
    ImageList groupPictures;
    ImageList navigatorNewPictures;
    ImageList navigatorPictures;
    ImageList smallPictures;
    ImageList editorPictures;
    const QStringList customColours;

    // The indices the windows use, each with its own drawing.
    static const QList<int>& drawnIndices();

    void DataModuleCreate();
    // Stores the list's pictures with 16-bit colour and a mask; same pictures, same indices.
    static void convertToHighColour(ImageList& list);

    std::unique_ptr<QColorDialog> createColorDialog() const;
    std::unique_ptr<QDialog> createPrinterSetupDialog() const;
};
