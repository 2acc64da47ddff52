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
        if (!isOpen())
            throw AppError(closedError());
        StoredReading stored{QVariant(), ReadingSchema::cut(reading, StoreKind::Memory)};
        stored.id = stored.reading.unit;
        // Equal units after the ones already there: a reply keeps its order.
        const auto pos = std::upper_bound(rows().cbegin(), rows().cend(), stored.reading.unit,
                                          [](const QString& unit, const StoredReading& row) {
                                              return UnitOrder::less(unit, row.reading.unit);
                                          });
        insertRow(int(pos - rows().cbegin()), stored);
        emit readingAdded();
    }
}
