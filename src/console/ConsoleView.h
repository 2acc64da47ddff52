#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <functional>

// Read-only text view of the consoles, the device information and the export
// preview: line numbers in a gutter, visible blanks, tabs and line ends, and a
// margin line at column 132.
class ConsoleView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int MarginColumn = 132;

    explicit ConsoleView(QWidget* parent = nullptr);

    // Adds text at the end; line ends must already be '\n'. Text arriving in
    // many small pieces is laid out in batches, a few times a second; reading
    // the lines takes what is pending first.
    void appendText(const QString& text);
    // Empties the view, pending text included.
    void clearText();
    // The lines as the interpreter reads them; an empty view has none.
    QStringList lines() const;
    void setLines(const QStringList& lines);
    // Deletes the lines `drop` picks, in place; cheaper than setLines when
    // only a few go.
    void removeLines(const std::function<bool(const QString&)>& drop);

    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class ConsoleGutter;
    void paintGutter(QPaintEvent* event);
    void updateGutterWidth();
    void updateGutter(const QRect& rect, int dy);

    void flushPending() const;

    QWidget* m_gutter;
    mutable QString m_pending;
    QTimer m_flushTimer;
};
