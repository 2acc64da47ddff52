#pragma once

#include "ReadingSchema.h"

// The order the database store reads its table in: one column and a direction.
// The identifier breaks ties, in the same direction.
struct ReadingOrder
{
    enum class Direction { Ascending, Descending };

    ReadingColumn column = ReadingColumn::Id;
    Direction direction = Direction::Descending;

    // The default order: the highest identifier first.
    static ReadingOrder newestFirst() { return {}; }
    bool descending() const { return direction == Direction::Descending; }
    // "ASC" or "DESC", as SQL and the grid's title markers write it.
    QString directionWord() const { return descending() ? QStringLiteral("DESC") : QStringLiteral("ASC"); }
    bool operator==(const ReadingOrder& other) const = default;
};
