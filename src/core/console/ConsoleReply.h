#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One complete reply as the console session hands it on.
struct ConsoleReply
{
    // The command as it was sent, without its line end. For text that came
    // before anything was sent: the command line's text when it completed.
    QString command;
    // From the echo to the terminator line, which ends right after the
    // terminator; pages joined without the pager line and its wipe-out.
    QStringList lines;
    bool sent = true;
};
Q_DECLARE_METATYPE(ConsoleReply)
