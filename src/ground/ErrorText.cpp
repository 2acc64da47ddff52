/*
 * Decides by the last character's code alone; an empty text stays empty.
 */
#include "ErrorText.h"

QString withFullStop(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}
