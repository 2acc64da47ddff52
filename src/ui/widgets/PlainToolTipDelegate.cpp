/*
 * Answers an item view's tooltip event itself, passing the item's text through PlainToolTip::of so
 * that markup shows literally, and leaves other events to QStyledItemDelegate.
 */
#include "PlainToolTipDelegate.h"

#include "PlainToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

bool PlainToolTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Empty space beside the items has no valid index and counts as an item without a tip.
    const QString tip = index.isValid() ? displayText(index.data(Qt::ToolTipRole), option.locale) : QString();
    QRect cell;
    if (index.isValid()) {
        const QRect r = view->visualRect(index);
        cell = QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // An empty text hides a tooltip shown before.
    QToolTip::showText(event->globalPos(), PlainToolTip::of(tip), view, cell);
    // Without a text the event stays unaccepted and the result is false.
    event->setAccepted(!tip.isEmpty());
    return event->isAccepted();
}
