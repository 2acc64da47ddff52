#pragma once

#include <QStringList>

// The font families fontconfig has, as Qt lists them. A family is looked up
// here rather than asked of a QFont: a family fontconfig does not have costs
// an alias and fallback search at every request for it.
class InstalledFonts
{
public:
    explicit InstalledFonts(QStringList families);

    bool has(const QString& family) const;

private:
    QStringList m_families;
};
