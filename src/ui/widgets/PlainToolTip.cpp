#include "PlainToolTip.h"

#include <QTextDocument>

QString PlainToolTip::of(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Rich text that says the text: escaped, line ends and blanks kept.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}
