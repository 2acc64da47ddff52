/*
 * Finds a counter by its exact name, first match winning.
 */
#include "ModuleStats.h"

QString ModuleStats::value(const QString& name) const
{
    for (const ColumnValue& v : values) {
        if (v.name == name)
            return v.text;
    }
    return QString();
}
