/*
 * Handles Return, Enter, Up and Down before QLineEdit sees them, so Return moves the focus without
 * emitting returnPressed or pressing a dialog's default button.
 */
#include "EnterEdit.h"

#include <QKeyEvent>

void EnterEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        focusNextChild();
        event->accept();
        return;
    case Qt::Key_Up:
        focusPreviousChild();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
