/*
 * Copies device text one UTF-16 unit at a time, so that surrogate pairs are judged together, and
 * trims only after the control characters are gone.
 */
#include "DeviceText.h"

QString DeviceText::plain(const QString& text, int maxLength)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The length is checked first, as a high half may end the text.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar::ReplacementCharacter);
        } else if (c.category() != QChar::Other_Control) {
            out.append(c);
        }
    }
    out = out.trimmed();
    if (out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}
