#pragma once

#include <QLineEdit>

// A one-line edit for forms: Enter and Down move to the next control, Up to
// the previous one; the keys go no further.
class EnterEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
