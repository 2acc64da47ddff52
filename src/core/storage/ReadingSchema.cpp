/*
 * Holds the single list of a reading's columns and derives names, titles, widths and lookups from
 * it. The list is built on first use and shared from then on, so references into it stay valid.
 * Its order carries meaning: lookups index it by the enum's value, and SQL built from it selects
 * columns in that order.
 */
#include "ReadingSchema.h"

QString ReadingColumnDef::title(StoreKind store) const
{
    // Without a label the name serves: the unit column has no memory label and shows "Unit", its
    // memory name.
    const QString& label = store == StoreKind::Memory ? memoryLabel : databaseLabel;
    return label.isEmpty() ? name(store) : label;
}

int ReadingColumnDef::width(StoreKind store) const
{
    // The date is ruled out first, since the memory branch below gives every remaining column a
    // text width.
    if (type == Type::DateTime)
        return 0;
    if (store == StoreKind::Memory)
        return ReadingSchema::MemoryTextWidth; // the identifier is the unit's text there
    return type == Type::Text ? ReadingSchema::DatabaseTextWidth : 0;
}

const QList<ReadingColumnDef>& ReadingSchema::columns()
{
    using T = ReadingColumnDef::Type;
    using C = ReadingColumn;
    // Entries must stand in the enum's order. Where the text member is left out, as for the
    // identifier and the date, cut() passes the column over.
    static const QList<ReadingColumnDef> list = {
        {.column = C::Id,
         .type = T::Identifier,
         .sqlName = "VAVAVURIR_ID",
         .memoryName = "VAVAVURIR_ID",
         .memoryLabel = "ID",
         .gridTitle = "ID",
         .gridWidth = 54},
        {.column = C::Created,
         .type = T::DateTime,
         .sqlName = "CREATED",
         .memoryName = "Created",
         .memoryLabel = "Date",
         .databaseLabel = "Date",
         .gridWidth = 142,
         .waitingKey = "created"},
        {.column = C::Unit,
         .type = T::Text,
         .sqlName = "UNIT",
         .memoryName = "Unit",
         .databaseLabel = "Unit",
         .gridWidth = 44,
         .waitingKey = "unit",
         .text = &ModuleReading::moduleText},
        {.column = C::Volt,
         .type = T::Text,
         .sqlName = "VOLT",
         .memoryName = "Volt",
         .databaseLabel = "Volt",
         .gridWidth = 66,
         .waitingKey = "volt",
         .text = &ModuleReading::volt},
        {.column = C::VoltState,
         .type = T::Text,
         .sqlName = "VOLT_STATE",
         .memoryName = "Volt_State",
         .databaseLabel = "Volt State",
         .gridWidth = 66,
         .waitingKey = "volt_state",
         .text = &ModuleReading::voltState},
        {.column = C::TempState,
         .type = T::Text,
         .sqlName = "TEMP_STATE",
         .memoryName = "Temp_State",
         .databaseLabel = "Temp. State",
         .gridWidth = 66,
         .waitingKey = "temp_state",
         .text = &ModuleReading::tempState},
        {.column = C::Coulomb,
         .type = T::Text,
         .sqlName = "COULOMB",
         .memoryName = "Coulomb",
         .memoryLabel = "Coulomb AH %",
         .databaseLabel = "Coulomb AH %",
         .gridWidth = 66,
         .waitingKey = "coulomb",
         .text = &ModuleReading::chargeText},
        {.column = C::CoulombWh,
         .type = T::Text,
         .sqlName = "COULOMB_WH",
         .memoryName = "Coulomb_WH",
         .memoryLabel = "Coulomb WH %",
         .databaseLabel = "Coulomb WH %",
         .gridWidth = 66,
         .waitingKey = "coulomb_wh",
         .text = &ModuleReading::chargeWhText},
    };
    return list;
}

const ReadingColumnDef& ReadingSchema::column(ReadingColumn column)
{
    // The enum's value is the index: Volt is 3 and finds the fourth entry. The value is not
    // checked here, so it must be one of the enum's.
    return columns()[position(column)];
}

QStringList ReadingSchema::tableColumns()
{
    QStringList names;
    for (const ReadingColumnDef& def : columns())
        names << def.sqlName;
    return names << StackColumn << OffsetColumn;
}

QVariant ReadingSchema::offsetOf(const QDateTime& time)
{
    // Half-hour zones come out whole: UTC+5:30 is 19800 seconds, so 330. An invalid time gives a
    // null that still has the type Int.
    return time.isValid() ? QVariant(time.offsetFromUtc() / 60) : QVariant(QMetaType(QMetaType::Int));
}

ModuleReading ReadingSchema::cut(const ModuleReading& reading, StoreKind store)
{
    ModuleReading result = reading;
    for (const ReadingColumnDef& def : columns()) {
        // The member pointer is null for columns without a text and must not be followed. A text
        // of 50 characters is cut to 20 for memory and 41 for the database; shorter ones stay as
        // they are.
        if (def.text)
            (result.*def.text).truncate(def.width(store));
    }
    // The stack is not in the column list, so it is cut separately, to the database's width for
    // either store.
    result.stack.truncate(DatabaseTextWidth);
    return result;
}
