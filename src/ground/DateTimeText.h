#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A reading's time as the user's region writes it: short date, a blank and the
// long time without a time zone; midnight shows the date alone. Two-digit years
// are widened to four so exported files stay unambiguous.
QString formatCreated(const QDateTime& created, const QLocale& locale = QLocale());
