#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QStaticText>
#include <QTextLine>

class QPainter;

// Spaces, tabs and line ends drawn as marks over the text of a console. Qt's
// own marks draw every blank as a text item of its own, shaped anew on each
// paint, and console lines are mostly blanks; these are gathered per paint and
// drawn at once, each dot a copy of one pre-drawn dot: stroking a round pen
// per point cost more than the text.
class BlankMarks
{
public:
    explicit BlankMarks(const QFont& font);

    // The marks of one laid-out line whose layout has its top left at
    // `origin`; `lineEnd` when a line end follows the text. Marks outside
    // [visibleLeft, visibleRight] are left out: a long line has most of them
    // off screen.
    void addLine(const QTextLine& line, const QString& text, const QPointF& origin, bool lineEnd,
                 qreal visibleLeft = -qInf(), qreal visibleRight = qInf());
    // Draws what was added since the last paint, and forgets it.
    void paint(QPainter& painter, const QColor& colour);

    qsizetype dotCount() const { return m_dots.size(); }
    qsizetype tabCount() const { return m_tabs.size() / 3; }
    qsizetype lineEndCount() const { return m_ends.size(); }
    const QList<QPointF>& dots() const { return m_dots; }

private:
    const QPixmap& dot(const QColor& colour, qreal pixelRatio);

    QStaticText m_pilcrow;
    QPixmap m_dot;
    QColor m_dotColour;
    QFont m_font;
    qreal m_advance;
    QList<QPointF> m_dots;
    QList<QLineF> m_tabs;
    QList<QPointF> m_ends;
};
