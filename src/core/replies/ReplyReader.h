#pragma once

#include "ReplyReading.h"

struct ConsoleReply;

// Reads one complete reply into what it says, chosen by the command it
// answers (exactly, no trimming): the module tables "unit" and "pwr", the
// cell tables "bat" and "bat N", "stat" and "info". No store, no signal:
// the same reply always reads the same.
class ReplyReader
{
public:
    static ReplyReading read(const ConsoleReply& reply, const QString& stack, const QDateTime& readAt);
};
