#pragma once

#include <QString>

// A tooltip guesses whether its text is rich text; what the device or a file
// says must show as it stands, markup and all.
namespace PlainToolTip {
// `text` in the form a tooltip shows literally.
QString of(const QString& text);
} // namespace PlainToolTip
