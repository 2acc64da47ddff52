#pragma once

#include "core/records/ModuleReading.h"

#include <QVariant>

// A reading as a store holds it, with the identifier the store gave it: the
// unit's text in the memory store, the database's number there (null until
// the table is read again).
struct StoredReading
{
    QVariant id;
    ModuleReading reading;
};
