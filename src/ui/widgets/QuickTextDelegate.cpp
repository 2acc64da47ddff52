#include "QuickTextDelegate.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace {
// The cells of a dozen replies or more (a 16-unit reply shows some 240, a
// hundred of them new), a megabyte or two; beyond that the cache starts again,
// so values that change with every reply do not pile up.
constexpr qsizetype MaxShaped = 4096;
// Fonts kept at once: a table's plain and bold, and a few more.
constexpr qsizetype MaxFonts = 4;
} // namespace

void QuickTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    // Wrapping changes nothing for a text that fits its cell, and one that
    // does not is Qt's to wrap or elide.
    constexpr auto others = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if (!widget || (opt.features & others) || (opt.state & QStyle::State_Editing) ||
        opt.direction != Qt::LeftToRight || opt.text.isEmpty() || opt.text.contains(QLatin1Char('\n')) ||
        opt.text.isRightToLeft()) {
        PlainToolTipDelegate::paint(painter, option, index);
        return;
    }
    QStyle* style = widget->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // Beside nothing, the text has the whole cell; asking the style would
    // measure the text once more to place an icon there is none of.
    const bool beside = opt.decorationPosition == QStyleOptionViewItem::Left ||
                        opt.decorationPosition == QStyleOptionViewItem::Right;
    const QRect textRect =
        (beside ? opt.rect : style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget))
            .adjusted(margin, 0, -margin, 0);
    Shaped& in = inFont(opt.font);
    const QStaticText& text = shaped(opt.text, in);
    const qreal width = text.size().width();
    if (width > textRect.width()) {
        PlainToolTipDelegate::paint(painter, option, index); // elided, as Qt elides
        return;
    }

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    qreal x = textRect.x();
    if (align & Qt::AlignRight)
        x = textRect.x() + textRect.width() - width;
    else if (align & Qt::AlignHCenter)
        x = textRect.x() + (textRect.width() - width) / 2;
    // Qt places the line in whole pixels: its height cut to an integer,
    // centred by integer division.
    const int height = int(lineHeight(in));
    int y = textRect.y();
    if (align & Qt::AlignBottom)
        y = textRect.y() + textRect.height() - height;
    else if (align & Qt::AlignVCenter)
        y = textRect.y() + (textRect.height() - height) / 2;
    painter->setFont(opt.font);
    painter->drawStaticText(QPointF(x, y), text);

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

QuickTextDelegate::Shaped& QuickTextDelegate::inFont(const QFont& font) const
{
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].font == font) {
            if (i > 0)
                m_fonts.move(i, 0);
            return m_fonts.first();
        }
    }
    if (m_fonts.size() >= MaxFonts)
        m_fonts.removeLast();
    m_fonts.prepend(Shaped{font, -1, {}});
    return m_fonts.first();
}

const QStaticText& QuickTextDelegate::shaped(const QString& text, Shaped& in) const
{
    auto found = in.texts.constFind(text);
    if (found != in.texts.constEnd())
        return *found;
    if (in.texts.size() >= MaxShaped)
        in.texts.clear();
    QStaticText shapedText(text);
    shapedText.setTextFormat(Qt::PlainText);
    shapedText.setPerformanceHint(QStaticText::AggressiveCaching);
    shapedText.prepare(QTransform(), in.font);
    return *in.texts.insert(text, shapedText);
}

qreal QuickTextDelegate::lineHeight(Shaped& in) const
{
    // The height Qt's own item text takes: one laid-out line.
    if (in.lineHeight < 0) {
        QTextLayout layout(QStringLiteral("X"), in.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1000);
        layout.endLayout();
        in.lineHeight = line.height();
    }
    return in.lineHeight;
}
