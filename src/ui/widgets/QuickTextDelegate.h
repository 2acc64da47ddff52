#pragma once

#include "PlainToolTipDelegate.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QStaticText>

// Draws one-line text cells as Qt does, from text shaped once: Qt lays out,
// measures for eliding and shapes every cell on every paint, and a grid that
// a reply repaints whole shows mostly the same words again. Cells with an
// icon, a check box, wrapping, right-to-left text or text too wide to fit are
// left to Qt.
class QuickTextDelegate : public PlainToolTipDelegate
{
    Q_OBJECT
public:
    using PlainToolTipDelegate::PlainToolTipDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The texts shaped in one font. A table may mix a few (a bold row
    // among plain ones), and each keeps its own.
    struct Shaped
    {
        QFont font;
        qreal lineHeight = -1;
        QHash<QString, QStaticText> texts;
    };
    Shaped& inFont(const QFont& font) const;
    const QStaticText& shaped(const QString& text, Shaped& in) const;
    qreal lineHeight(Shaped& in) const;

    mutable QList<Shaped> m_fonts; // the latest used first
};
