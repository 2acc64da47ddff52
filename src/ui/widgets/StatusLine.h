#pragma once

#include <QObject>
#include <QString>

#include <array>

class ValueLabel;

// The one writer of the window's status line. Each source says its own
// text; a problem stays shown until its source takes it back or says
// something else, so that news (a connection made, a file written) never
// hides it. Without a problem the latest news is shown.
class StatusLine : public QObject
{
    Q_OBJECT
public:
    enum class Source { Connection, Device, Database, Export, Settings, Notify };
    enum class Kind { News, Problem };

    explicit StatusLine(ValueLabel* label);

    // `text` empty takes back what the source said.
    void say(Source source, const QString& text, Kind kind = Kind::News);
    void clear(Source source) { say(source, QString()); }
    // The text shown now.
    QString text() const;

private:
    struct Said
    {
        QString text;
        Kind kind = Kind::News;
        quint64 order = 0;
    };
    static constexpr int SourceCount = 6;

    void show();

    ValueLabel* m_label;
    std::array<Said, SourceCount> m_said;
    quint64 m_order = 0;
};
