/*
 * Puts readings into a sorted in-memory table one at a time, finding each place by binary search
 * and announcing each row as it goes in.
 */
#include "MemoryReadingStore.h"

#include "UnitOrder.h"
#include "ground/AppError.h"

#include <algorithm>

void MemoryReadingStore::open()
{
    if (!isOpen())
        openWith({});
}

void MemoryReadingStore::reset()
{
    close();
    open();
}

void MemoryReadingStore::appendReadings(const QList<ModuleReading>& readings)
{
    for (const ModuleReading& reading : readings) {
        // Checked for each reading, because code answering readingAdded() may have closed the
        // table meanwhile.
        if (!isOpen())
            throw AppError(closedError());
        StoredReading stored{QVariant(), ReadingSchema::cut(reading, StoreKind::Memory)};
        // Taken after the cut, so identifier and stored unit text are equal.
        stored.id = stored.reading.moduleText;
        // Equal units after the ones already there: a reply keeps its order.
        const auto pos = std::upper_bound(rows().cbegin(), rows().cend(), stored.reading.moduleText,
                                          [](const QString& unit, const StoredReading& row) {
                                              return UnitOrder::less(unit, row.reading.moduleText);
                                          });
        insertRow(int(pos - rows().cbegin()), stored);
        emit readingAdded();
    }
}
