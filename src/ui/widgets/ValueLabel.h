#pragma once

#include <QLabel>

// A label that shows a value: a counter, the export file, the status line.
// It shows the value as plain text and never widens the window for it.
// Assistive technology reads it with its caption ("Cycle Times: 666"), and
// since the label keeps no fixed accessible name, Qt announces each new text
// as a name change.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    ValueLabel(const QString& caption, const QString& text, QWidget* parent = nullptr);

    const QString& caption() const { return m_caption; }
    // For a line that may be too narrow for what it says: the tooltip holds it whole.
    void setTextWithToolTip(const QString& text);
    QSize minimumSizeHint() const override;
    // Caption and value as assistive technology hears them.
    QString spokenText() const;

private:
    QString m_caption;
};
