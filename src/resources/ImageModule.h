#pragma once

#include "ImageList.h"

#include <QStringList>
#include <memory>

class QColorDialog;
class QDialog;

// The shared pictures of the program's windows (QN5_STD_CMP_DM). The windows
// take every button and tab picture from ImageList_24 by index.
class QN5_STD_CMP_DMF
{
public:
    QN5_STD_CMP_DMF();

    ImageList ImageList_24;
    ImageList ArtGruppe_Images_24;
    ImageList DB_NAV_img_NEU_24;
    ImageList DB_NAV_Image_24;
    ImageList ImageList1;
    ImageList Editor_ImgList_32;
    const QStringList RzCustomColors1;

    // The indices the windows use, each with its own drawing.
    static const QList<int>& drawnIndices();

    void DataModuleCreate();
    // Stores the list's pictures with 16-bit colour and a mask; same pictures, same indices.
    static void ConvertToHighColor(ImageList& list);

    std::unique_ptr<QColorDialog> createColorDialog() const;
    std::unique_ptr<QDialog> createPrinterSetupDialog() const;
};
