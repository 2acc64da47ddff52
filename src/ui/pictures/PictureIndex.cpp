/*
 * Keeps a picture number as a dynamic property on a widget and later turns these numbers into
 * icons from a list. set may run before the list exists; showAll then walks the widgets below the
 * root, so controls added afterwards need another call.
 */
#include "PictureIndex.h"

#include "ImageList.h"

#include <QAbstractButton>
#include <QTabWidget>

namespace {
constexpr char Property[] = "imageIndex";

int indexOf(const QWidget* control)
{
    // A widget without the property yields an invalid variant, so ok stays false and the result is
    // -1, which showAll skips.
    bool ok = false;
    const int index = control->property(Property).toInt(&ok);
    return ok ? index : -1;
}
} // namespace

void PictureIndex::set(QWidget* control, int index)
{
    control->setProperty(Property, index);
}

void PictureIndex::showAll(QWidget* root, const ImageList& list)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const int index = indexOf(button);
        if (index >= 0)
            button->setIcon(list.icon(index));
    }
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>()) {
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const int index = indexOf(tabs->widget(tab));
            if (index >= 0)
                tabs->setTabIcon(tab, list.icon(index));
        }
    }
}
