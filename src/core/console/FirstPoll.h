#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The commands the session asks for by itself after connecting, in order, each
// until its reply has been interpreted. Answered stays answered for the run.
class FirstPoll
{
public:
    explicit FirstPoll(const QStringList& commands = {QStringLiteral("unit"), QStringLiteral("stat")});

    // The commands not yet answered, in poll order.
    QStringList pending() const;
    bool answered(const QString& command) const;
    bool finished() const { return pending().isEmpty(); }
    void markAnswered(const QString& command);
    // A console that does not know a command is asked another in its place.
    void replace(const QString& command, const QString& by);

private:
    struct Step
    {
        QString command;
        bool answered = false;
    };
    QList<Step> m_steps;
};
