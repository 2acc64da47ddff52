/*
 * Shows messages and dialogs in real Qt windows; both calls block in a nested event loop until the
 * window is closed.
 */
#include "UserDialogs.h"

#include <QDialog>
#include <QMessageBox>

void QtUserDialogs::message(const QString& title, const QString& text, Icon icon)
{
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::Information:
        boxIcon = QMessageBox::Information;
        break;
    case Icon::Warning:
        boxIcon = QMessageBox::Warning;
        break;
    case Icon::Error:
        boxIcon = QMessageBox::Critical;
        break;
    case Icon::None:
        break;
    }
    // QMessageBox's static functions take no text format, so the box is built here.
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, m_parent);
    // Messages carry device values, file names and error texts: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int QtUserDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}
