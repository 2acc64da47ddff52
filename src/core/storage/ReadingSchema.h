#pragma once

#include "core/records/ModuleReading.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The columns of a reading, in the order every store, the grid, the CSV file
// and the table VAVAVURIR keep them.
enum class ReadingColumn { Id, Created, Unit, Volt, VoltState, TempState, Coulomb, CoulombWh };

// The two reading stores; each names and titles the columns its own way.
enum class StoreKind { Memory, Database };

// One column of a reading and what each place calls it.
struct ReadingColumnDef
{
    enum class Type { Identifier, DateTime, Text };

    ReadingColumn column;
    Type type;
    // The column of the table VAVAVURIR.
    QString sqlName = {};
    // The memory store's field; the CSV header writes these names.
    QString memoryName = {};
    // Titles; empty: shown under the name.
    QString memoryLabel = {};
    QString databaseLabel = {};
    // The grid's own title, whichever store it shows; empty: the store's.
    QString gridTitle = {};
    int gridWidth = 0;
    // Key in the file of readings waiting for the database; empty: not kept.
    QString waitingKey = {};
    // The reading's text of a text column.
    QString ModuleReading::*text = nullptr;

    QString name(StoreKind store) const { return store == StoreKind::Memory ? memoryName : sqlName; }
    // The title a store gives the column: its label, or else its name.
    QString title(StoreKind store) const;
    // Characters a text keeps in a store; 0 where the store keeps no text.
    int width(StoreKind store) const;
};

// The one definition of a reading's columns.
class ReadingSchema
{
public:
    static inline const QString Table = QStringLiteral("VAVAVURIR");
    static constexpr int ColumnCount = 8;
    // Beside the columns above, which the stores, grid and CSV file keep: whose
    // reading it is. Empty in rows of older versions.
    static inline const QString StackColumn = QStringLiteral("STACK");
    static inline const QString StackKey = QStringLiteral("stack"); // in the waiting file
    // The local time's offset from UTC in minutes, beside it; NULL in rows of
    // older versions. The true time is CREATED less the offset.
    static inline const QString OffsetColumn = QStringLiteral("UTC_OFFSET");
    static constexpr int MemoryTextWidth = 20;
    static constexpr int DatabaseTextWidth = 41;

    static const QList<ReadingColumnDef>& columns();
    static const ReadingColumnDef& column(ReadingColumn column);
    static ReadingColumn at(int position) { return ReadingColumn(position); }
    static int position(ReadingColumn column) { return int(column); }
    static QString sqlName(ReadingColumn column) { return ReadingSchema::column(column).sqlName; }
    // Every column of the table VAVAVURIR, in its order.
    static QStringList tableColumns();
    // A stack as the tables keep it: no stack is the empty text, never NULL.
    static QString stackValue(const QString& stack) { return stack.isNull() ? QStringLiteral("") : stack; }
    // A time's offset from UTC in minutes, as the tables keep it beside it; NULL for no time.
    static QVariant offsetOf(const QDateTime& time);
    // The reading with its texts cut to what the store keeps.
    static ModuleReading cut(const ModuleReading& reading, StoreKind store);
};
