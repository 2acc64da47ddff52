#pragma once

#include <QLabel>

// A label that shows a value: a counter, the export file, the status line.
// Assistive technology reads it with its caption ("Cycle Times: 666"), and
// since the label keeps no fixed accessible name, Qt announces each new text
// as a name change.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    ValueLabel(const QString& caption, const QString& text, QWidget* parent = nullptr);

    const QString& caption() const { return m_caption; }
    // Caption and value as assistive technology hears them.
    QString spokenText() const;

private:
    QString m_caption;
};
