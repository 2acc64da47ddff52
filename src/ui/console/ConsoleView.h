#pragma once

#include "ShapedBlockCache.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class BlankMarks;
class QAccessibleInterface;

// Read-only text view of the consoles, the device information and the export
// preview: line numbers in a gutter, visible blanks, tabs and line ends, and a
// margin line at column 132.
class ConsoleView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int MarginColumn = 132;
    static constexpr int LineCap = 1024;

    explicit ConsoleView(QWidget* parent = nullptr);
    ~ConsoleView() override;

    // Bounds what the view holds: older lines go beyond either limit.
    void setLimits(int maxLines, qsizetype maxChars);
    // Adds text at the end; line ends must already be '\n'. Text arriving in
    // many small pieces is laid out in batches, a few times a second, and not
    // at all while the view is hidden, unless assistive technology reads it.
    // While assistive technology follows the program, a batch ends where the
    // text pauses. Reading the lines takes what is pending first. A line
    // longer than LineCap continues on a new line, so each character costs
    // the same however long its line grows.
    void appendText(const QString& text);
    // Empties the view, pending text included; shown empty with the next
    // batch, or at the latest when the batch would be due.
    void clearText();
    // The lines as the interpreter reads them; an empty view has none.
    QStringList lines() const;
    void setLines(const QStringList& lines);
    // Each line becomes what `edit` makes of it, or goes when it gives none.
    // Done in place: lines left as they were keep their layout, which
    // setLines would throw away; text not yet laid out is edited before it is.
    void editLines(const std::function<std::optional<QString>(const QString&)>& edit);

    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class ConsoleGutter;
    void paintGutter(QPaintEvent* event);
    void paintBlankMarks(QPainter& painter, const QRect& exposed);
    const QPixmap& marginLine(int height);
    qreal marginAdvance();
    void updateGutterWidth();
    void updateGutter(const QRect& rect, int dy);

    void editLaidOutAndWaiting(const std::function<std::optional<QString>(const QString&)>& edit);
    void scheduleFlush();
    void flushPending() const;
    void dropOldest(qsizetype chars) const;
    // After text went in: the oldest lines go beyond the bound, and a view at its end stays there.
    void keepBoundAndFollow(bool atEnd) const;
    // Assistive technology reads the document, shown or not: from its first
    // look on, the view keeps the document whole while hidden too.
    void becomeRead();
    static QAccessibleInterface* noticeAssistiveTechnology(const QString& className, QObject* object);

    QWidget* m_gutter;
    mutable QString m_pending;
    mutable bool m_clearFirst = false;
    bool m_read = false;
    mutable bool m_followWhenShown = false;
    qsizetype m_column = 0;
    qsizetype m_maxChars = qsizetype(16) * 1024 * 1024;
    mutable QTimer m_flushTimer;
    // Since the first piece of the batch that waits.
    QElapsedTimer m_held;
    ShapedBlockCache m_shaped;
    std::unique_ptr<BlankMarks> m_marks;
    QFont m_marksFont;
    QPixmap m_marginLine;
    QColor m_marginColour;
    QFont m_marginFont;
    qreal m_marginAdvance = -1;
};
