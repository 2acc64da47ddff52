#include "InstalledFonts.h"

InstalledFonts::InstalledFonts(QStringList families) : m_families(std::move(families)) {}

bool InstalledFonts::has(const QString& family) const
{
    for (const QString& known : m_families) {
        // A family offered by several foundries is listed as "Family [Foundry]".
        if (known.compare(family, Qt::CaseInsensitive) == 0 ||
            (known.startsWith(family, Qt::CaseInsensitive) && known.mid(family.size()).startsWith(u" [")))
            return true;
    }
    return false;
}
