#include "MemoryReadingStore.h"

#include <algorithm>

namespace {
constexpr int UnitField = 2;
}

const QList<FieldDef>& MemoryReadingStore::fields() const
{
    static const QList<FieldDef> list = {
        {"VAVAVURIR_ID", "ID", false, TextWidth},
        {"Created", "Date", true, 0},
        {"Unit", "", false, TextWidth},
        {"Volt", "", false, TextWidth},
        {"Volt_State", "", false, TextWidth},
        {"Temp_State", "", false, TextWidth},
        {"Coulomb", "Coulomb AH %", false, TextWidth},
        {"Coulomb_WH", "Coulomb WH %", false, TextWidth},
    };
    return list;
}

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

void MemoryReadingStore::storeRecord(const Row& values)
{
    // Text order, equal units after the ones already there.
    const QString unit = values[UnitField].toString();
    const auto pos =
        std::upper_bound(rows().cbegin(), rows().cend(), unit, [](const QString& u, const Row& row) {
            return QString::compare(u, row[UnitField].toString()) < 0;
        });
    insertRow(int(pos - rows().cbegin()), values);
}
