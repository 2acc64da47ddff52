#include "FixedWidthFont.h"

#include <QFontDatabase>

namespace {
// Widely packaged monospaced families, the most complete first.
const char* const CommonFamilies[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Mono",
                                      "Noto Sans Mono",   "Ubuntu Mono",     "Source Code Pro",
                                      "Nimbus Mono PS",   "FreeMono"};
} // namespace

FixedWidthFont::FixedWidthFont(const InstalledFonts& installed) : m_installed(installed)
{
    QStringList candidates;
    const QString system = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // Qt lists fontconfig's "Monospace" alias as fixed-pitch whatever family
    // fontconfig puts behind it, and that may be one Qt reports proportional.
    if (system.compare(u"monospace", Qt::CaseInsensitive) != 0)
        candidates << system;
    for (const char* family : CommonFamilies)
        candidates << QString::fromLatin1(family);
    for (const QString& family : std::as_const(candidates)) {
        if (usable(family)) {
            m_standIn = family;
            break;
        }
    }
}

QFont FixedWidthFont::font(const QString& windowsFamily, int pixelSize) const
{
    QFont font = usable(windowsFamily) ? QFont(windowsFamily)
                 : m_standIn.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                       : QFont(m_standIn);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    return font;
}

bool FixedWidthFont::usable(const QString& family) const
{
    return m_installed.has(family) && QFontDatabase::isFixedPitch(family);
}
