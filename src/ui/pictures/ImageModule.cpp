/*
 * Sets up the picture lists the windows share and makes the colour and printer dialogs. The
 * constructor fills each list with drawings that run when a picture is first asked for: SVG
 * artwork for the button indices in drawnIndices(), numbered tiles for the rest.
 * DataModuleCreate() comes last and moves groupPictures to the 16-bit format, which
 * convertToHighColour() does by emptying the list and refilling it in the same order. A picture's
 * index is its place in the order of adding, so no index may be skipped.
 */
#include "ImageModule.h"

#include "PrinterSetup.h"

#include <QColorDialog>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {
// The image is cleared first because a new QImage holds undefined pixels; artwork that cannot be
// loaded leaves it transparent.
QImage renderSvg(const QString& path, QSize size)
{
    QSvgRenderer renderer(path);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// A plain picture for an index no window uses: a tinted tile with its number.
QImage generated(int index, QSize size, int hueSeed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 37 shares no factor with 360, so hues repeat only after 360 indices; the seed shifts a whole
    // list. Index 10 with seed 200 gives 570 % 360 = 210.
    const QColor colour = QColor::fromHsv((index * 37 + hueSeed) % 360, 90, 200);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 4, 4);
    painter.fillPath(tile, colour);
    painter.setPen(colour.darker(160));
    painter.drawPath(tile);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, size.height() * 2 / 5));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::number(index));
    return image;
}

void fill(ImageList& list, int count, int hueSeed)
{
    // The captures are copies, since a drawing can run after this function has returned.
    for (int i = 0; i < count; ++i)
        list.addDrawnLater([i, size = list.size(), hueSeed] { return generated(i, size, hueSeed); });
}
} // namespace

const QList<int>& ImageModule::drawnIndices()
{
    static const QList<int> indices = {14, 16, 20, 27, 35, 49, 65, 69, 82, 120, 131, 157, 168};
    return indices;
}

ImageModule::ImageModule()
    : buttonPictures("ImageList_24", {24, 24}, ImageList::ColorDepth::Bits32, true),
      groupPictures("ArtGruppe_Images_24", {24, 24}, ImageList::ColorDepth::Bits32, false, Qt::white),
      navigatorNewPictures("DB_NAV_img_NEU_24", {24, 24}, ImageList::ColorDepth::Bits32),
      navigatorPictures("DB_NAV_Image_24", {48, 24}, ImageList::ColorDepth::DeviceWithMask),
      smallPictures("ImageList1", {16, 16}, ImageList::ColorDepth::DeviceWithMask),
      editorPictures("Editor_ImgList_32", {32, 32}, ImageList::ColorDepth::Bits32, true),
      customColours({"ColorA=B4D6D1", "ColorB=A0CDC2", "ColorC=D2C7AE", "ColorD=D2D7DF", "ColorE=B8DDDE",
                     "ColorF=CFC7FC", "ColorG=C6CDBA", "ColorH=8E875E", "ColorI=C9DDC1", "ColorJ=D6E0C7",
                     "ColorK=B9A782", "ColorL=E0CDD9", "ColorM=F8F4CB", "ColorN=E0E0E0", "ColorO=B19883",
                     "ColorP=799D8A"})
{
    // Runs parallel to drawnIndices(), with the same length and order. Index 20 is found at
    // position 2, and files[2] is "020-adjust"; an entry added to one must be added to the other
    // at the same place.
    static const char* const files[] = {"014-battery",   "016-settings", "020-adjust", "027-cancel",
                                        "035-close",     "049-save",     "065-info",   "069-statistics",
                                        "082-export",    "120-connect",  "131-send",   "157-load",
                                        "168-disconnect"};
    const QList<int>& drawn = drawnIndices();
    for (int index = 0; index < 169; ++index) {
        const int artwork = int(drawn.indexOf(index));
        // Drawn when first shown: the window shows 11 of them, the dialogs the rest.
        if (artwork >= 0)
            buttonPictures.addDrawnLater(
                [path = QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(files[artwork]))] {
                    return renderSvg(path, {24, 24});
                });
        else
            buttonPictures.addDrawnLater([index] { return generated(index, {24, 24}, 200); });
    }
    fill(groupPictures, 51, 20);
    fill(navigatorNewPictures, 9, 120);
    fill(navigatorPictures, 10, 160);
    fill(smallPictures, 58, 240);
    fill(editorPictures, 12, 300);
    DataModuleCreate();
}

void ImageModule::DataModuleCreate()
{
    convertToHighColour(groupPictures);
}

void ImageModule::convertToHighColour(ImageList& list)
{
    // Pictures not drawn yet stay drawings, made in the new format when asked for.
    QList<std::pair<QImage, ImageList::Drawing>> temporary;
    for (int i = 0; i < list.count(); ++i) {
        const ImageList::Drawing pending = list.pendingDrawing(i);
        // Copied out before recreate() empties the list. Asking image() for a pending picture
        // would draw it now, so that one gets an empty placeholder.
        temporary.append({pending ? QImage() : list.image(i), pending});
    }
    const int count = list.count();
    const int allocBy = list.allocBy();
    list.recreate(ImageList::ColorDepth::Bits16WithMask, count, allocBy);
    for (const auto& [picture, pending] : temporary) {
        if (pending)
            list.addDrawnLater(pending);
        else
            list.add(picture);
    }
}

std::unique_ptr<QColorDialog> ImageModule::createColorDialog() const
{
    auto dialog = std::make_unique<QColorDialog>();
    // Custom colours are static in QColorDialog, shared by all its dialogs. An entry such as
    // "ColorA=B4D6D1" is cut after the "=" and becomes "#B4D6D1".
    for (int i = 0; i < customColours.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(
            i, QColor(QLatin1Char('#') + customColours[i].section(QLatin1Char('='), 1)));
    return dialog;
}

std::unique_ptr<QDialog> ImageModule::createPrinterSetupDialog() const
{
    // An AppError from a print module that cannot be loaded passes on to the caller.
    return makePrinterSetupDialog();
}
