#pragma once

#include "InstalledFonts.h"

#include <QFont>
#include <QString>

// The font of every fixed-width text: the consoles, the command line, the
// device information, the export preview and the serial-line fields. Each
// names the Windows family it was drawn with; where that family is missing
// or Qt does not report it fixed-pitch, one stand-in serves them all.
class FixedWidthFont
{
public:
    // Chooses the stand-in once, from the families' names alone: no font is loaded.
    explicit FixedWidthFont(const InstalledFonts& installed);

    QFont font(const QString& windowsFamily, int pixelSize) const;
    // The first family Qt reports fixed-pitch among the system's fixed font
    // and the common monospaced ones; empty when none is installed.
    const QString& standIn() const { return m_standIn; }

private:
    bool usable(const QString& family) const;

    InstalledFonts m_installed;
    QString m_standIn;
};
