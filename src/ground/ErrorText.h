#pragma once

#include <QString>

// The default error report's sentence rule: a full stop is added when the last
// character sorts after '.', so "failed" gets one and "(Error: 2)" does not.
QString withFullStop(const QString& text);
