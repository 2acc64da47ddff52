#pragma once

#include "PlainToolTipDelegate.h"

#include <QFont>
#include <QHash>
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
    const QStaticText& shaped(const QString& text, const QFont& font) const;
    qreal lineHeight(const QFont& font) const;

    mutable QHash<QString, QStaticText> m_shaped;
    mutable QFont m_font;
    mutable qreal m_lineHeight = -1;
};
