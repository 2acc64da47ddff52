/*
 * Turns entries into single lines of compact JSON and back. The schemas' column tables drive both
 * directions: a column gives the JSON key, and a member or accessor gives or takes the value.
 * encode() picks the shape by kind, a bare array for readings and an object with one telling key
 * for the rest, and decode() finds the kind again from that shape. Decoders demand just what
 * storing needs, and a line that fails one check is refused whole. countMarks() relies on the same
 * keys, so waiting readings can be counted without parsing.
 */
#include "PendingEntry.h"

#include "AlarmSchema.h"
#include "ReadingSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString CellTableKey = QStringLiteral("cell_table");
const QString AlarmKey = QStringLiteral("alarm");
const QString HealthKey = QStringLiteral("health");
const QString EventKey = QStringLiteral("event");
const QString RaisedEvent = QStringLiteral("raised");
const QString ClearedEvent = QStringLiteral("cleared");

// With the offset from UTC it was read at ("+01:00"), so the true time
// survives a change of zone or daylight saving while it waits. Lines of older
// versions have none: their times are taken as local.
QString timeText(const QDateTime& time)
{
    // A local time prints no offset in this format, so it is first turned into one with a fixed
    // offset; 14:00 one hour ahead of UTC then ends in "+01:00". An invalid time becomes an empty
    // text, which timeOf() reads as invalid again.
    return time.isValid() ? time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs)
                          : QString();
}

QDateTime timeOf(const QJsonValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QJsonArray encodeReadings(const QList<ModuleReading>& reply)
{
    QJsonArray readings;
    for (const ModuleReading& r : reply) {
        QJsonObject o;
        // Columns that are neither the time nor backed by a text member are not written here.
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            if (def.type == ReadingColumnDef::Type::DateTime)
                o.insert(def.waitingKey, timeText(r.created));
            else if (def.text)
                o.insert(def.waitingKey, r.*def.text);
        }
        // Lines of older versions have none: their readings keep an empty stack.
        if (!r.stack.isEmpty())
            o.insert(ReadingSchema::StackKey, r.stack);
        readings.append(o);
    }
    return readings;
}

bool decodeReadings(const QJsonArray& array, QList<ModuleReading>* reply)
{
    reply->clear();
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        ModuleReading r;
        for (const ReadingColumnDef& def : ReadingSchema::columns()) {
            if (def.type == ReadingColumnDef::Type::DateTime)
                r.created = timeOf(o.value(def.waitingKey));
            else if (def.text)
                r.*def.text = o.value(def.waitingKey).toString();
        }
        r.stack = o.value(ReadingSchema::StackKey).toString();
        // One reading without a usable time refuses the whole line; the list may then hold the
        // readings before it.
        if (!r.created.isValid())
            return false;
        reply->append(r);
    }
    return !reply->isEmpty();
}

QJsonObject encodeCells(const CellTableRecord& table)
{
    QJsonArray cells;
    for (const CellReading& cell : table.cells) {
        QJsonObject o;
        for (const CellColumnDef& def : CellSchema::columns()) {
            if (!def.value)
                continue;
            const QVariant v = def.value(cell);
            // A missing value leaves its key out, and decodeCells() then hands the setter an
            // invalid QVariant for it.
            if (!v.isNull())
                o.insert(def.waitingKey, QJsonValue::fromVariant(v));
        }
        cells.append(o);
    }
    // Time and stack belong to the table as a whole, so they are written once beside the cells,
    // not in each.
    QJsonObject o{{CellSchema::column(CellColumn::Created).waitingKey, timeText(table.readAt)},
                  {"cells", cells}};
    if (!table.stack.isEmpty())
        o.insert(CellSchema::column(CellColumn::Stack).waitingKey, table.stack);
    return o;
}

bool decodeCells(const QJsonObject& o, CellTableRecord* table)
{
    table->readAt = timeOf(o.value(CellSchema::column(CellColumn::Created).waitingKey));
    table->stack = o.value(CellSchema::column(CellColumn::Stack).waitingKey).toString();
    table->cells.clear();
    // What storing needs: which cell, and its voltage.
    const QString needed[] = {CellSchema::column(CellColumn::Module).waitingKey,
                              CellSchema::column(CellColumn::Cell).waitingKey,
                              CellSchema::column(CellColumn::VoltageMv).waitingKey};
    for (const QJsonValue& value : o.value("cells").toArray()) {
        const QJsonObject c = value.toObject();
        for (const QString& key : needed) {
            // isDouble() holds for JSON numbers only, so a missing key or a number written as text
            // refuses the whole table.
            if (!c.value(key).isDouble())
                return false;
        }
        CellReading cell;
        for (const CellColumnDef& def : CellSchema::columns()) {
            if (def.setValue)
                def.setValue(cell, c.value(def.waitingKey).toVariant());
        }
        table->cells.append(cell);
    }
    return table->readAt.isValid() && !table->cells.isEmpty();
}

QJsonObject encodeAlarm(PendingEntry::Kind kind, const Alarm& alarm)
{
    QJsonObject o{{EventKey, kind == PendingEntry::Kind::AlarmRaised ? RaisedEvent : ClearedEvent}};
    for (const AlarmColumnDef& def : AlarmSchema::columns()) {
        if (def.waitingKey.isEmpty())
            continue;
        const QVariant v = def.value(alarm);
        // Apart from the event, an alarm's values are all written as text, times with their
        // offset.
        o.insert(def.waitingKey,
                 def.type == AlarmColumnDef::Type::DateTime ? timeText(v.toDateTime()) : v.toString());
    }
    return o;
}

bool decodeAlarm(const QJsonObject& o, PendingEntry* entry)
{
    const QString event = o.value(EventKey).toString();
    if (event != RaisedEvent && event != ClearedEvent)
        return false;
    entry->kind = event == RaisedEvent ? PendingEntry::Kind::AlarmRaised : PendingEntry::Kind::AlarmCleared;
    Alarm alarm;
    AlarmKind kind;
    // An unknown kind name refuses the line before any column is set.
    if (!AlarmSchema::kindNamed(o.value(AlarmSchema::column(AlarmColumn::Kind).waitingKey).toString(), &kind))
        return false;
    for (const AlarmColumnDef& def : AlarmSchema::columns()) {
        if (def.waitingKey.isEmpty() || !def.setValue)
            continue;
        const QJsonValue v = o.value(def.waitingKey);
        def.setValue(alarm, def.type == AlarmColumnDef::Type::DateTime ? QVariant(timeOf(v)) : v.toVariant());
    }
    entry->alarm = alarm;
    // An alarm still standing has no clearing time, so only a cleared one must bring it.
    const bool clearedKnown = alarm.cleared.isValid() || entry->kind == PendingEntry::Kind::AlarmRaised;
    return alarm.raised.isValid() && clearedKnown;
}
QJsonObject encodeHealth(const HealthRecord& health)
{
    QJsonObject o;
    for (const HealthColumnDef& def : HealthSchema::columns()) {
        if (def.waitingKey.isEmpty())
            continue;
        switch (def.type) {
        case HealthColumnDef::Type::DateTime:
            o.insert(def.waitingKey, timeText(health.readAt));
            break;
        case HealthColumnDef::Type::Listing:
            o.insert(def.waitingKey, HealthSchema::listingName(health.listing));
            break;
        case HealthColumnDef::Type::Stack:
            // Lines of no stack leave it out, as the others do.
            if (!health.stack.isEmpty())
                o.insert(def.waitingKey, health.stack);
            break;
        default:
            // Null values are left out, so a value that was not there stays distinct from zero.
            if (const QVariant v = HealthSchema::value(def, health); !v.isNull())
                o.insert(def.waitingKey, QJsonValue::fromVariant(v));
        }
    }
    return o;
}

bool decodeHealth(const QJsonObject& o, HealthRecord* health)
{
    *health = HealthRecord();
    for (const HealthColumnDef& def : HealthSchema::columns()) {
        const QJsonValue v = o.value(def.waitingKey);
        switch (def.type) {
        case HealthColumnDef::Type::DateTime:
            health->readAt = timeOf(v);
            break;
        case HealthColumnDef::Type::Listing:
            if (!HealthSchema::listingNamed(v.toString(), &health->listing))
                return false;
            break;
        case HealthColumnDef::Type::Stack:
            health->stack = v.toString();
            break;
        // An offset found in the line is not taken into the record.
        case HealthColumnDef::Type::Offset:
            break;
        case HealthColumnDef::Type::Module:
            // The module is the one number that must be there; once it is, the shared branch below
            // sets it.
            if (!v.isDouble())
                return false;
            [[fallthrough]];
        default:
            // Other numbers are optional: one that is missing or not numeric keeps the value of a
            // fresh HealthRecord.
            if (v.isDouble())
                HealthSchema::setValue(def, *health, v.toVariant());
        }
    }
    return health->readAt.isValid();
}
} // namespace

PendingEntry PendingEntry::healthRow(const HealthRecord& health)
{
    PendingEntry entry;
    entry.kind = Kind::Health;
    entry.health = health;
    return entry;
}

PendingEntry PendingEntry::cellTable(const CellTableRecord& cells)
{
    PendingEntry entry;
    entry.kind = Kind::Cells;
    entry.cells = cells;
    return entry;
}

PendingEntry PendingEntry::alarmChange(Kind kind, const Alarm& alarm)
{
    PendingEntry entry;
    entry.kind = kind;
    entry.alarm = alarm;
    return entry;
}

int PendingEntry::size() const
{
    switch (kind) {
    case Kind::Readings:
        return int(readings.size());
    case Kind::Cells:
        return int(cells.cells.size());
    case Kind::AlarmRaised:
    case Kind::AlarmCleared:
    case Kind::Health:
        return 1;
    }
    // Reached only if kind holds a value outside the enumeration.
    return 0;
}

QByteArray PendingEntry::encode() const
{
    QJsonDocument doc;
    switch (kind) {
    case Kind::Readings:
        doc = QJsonDocument(encodeReadings(readings));
        break;
    case Kind::Cells:
        doc = QJsonDocument(QJsonObject{{CellTableKey, encodeCells(cells)}});
        break;
    case Kind::AlarmRaised:
    case Kind::AlarmCleared:
        doc = QJsonDocument(QJsonObject{{AlarmKey, encodeAlarm(kind, alarm)}});
        break;
    case Kind::Health:
        doc = QJsonDocument(QJsonObject{{HealthKey, encodeHealth(health)}});
        break;
    }
    // Compact output has no line breaks, and those inside texts are escaped, so an entry stays on
    // one line of the file.
    return doc.toJson(QJsonDocument::Compact);
}

bool PendingEntry::decode(const QByteArray& line, PendingEntry* entry)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // A line that is not JSON leaves *entry as it was; after this point it is reset and may be
    // partly filled even when the answer is false.
    if (error.error != QJsonParseError::NoError)
        return false;
    *entry = PendingEntry();
    // The kind is already Readings from the reset, so an array needs no more than its contents.
    if (doc.isArray())
        return decodeReadings(doc.array(), &entry->readings);
    const QJsonObject o = doc.object();
    if (o.value(CellTableKey).isObject()) {
        entry->kind = Kind::Cells;
        return decodeCells(o.value(CellTableKey).toObject(), &entry->cells);
    }
    if (o.value(AlarmKey).isObject())
        return decodeAlarm(o.value(AlarmKey).toObject(), entry);
    if (o.value(HealthKey).isObject()) {
        entry->kind = Kind::Health;
        return decodeHealth(o.value(HealthKey).toObject(), &entry->health);
    }
    // Objects with none of the three keys end here, among them a progress line such as
    // {"stored":120}.
    return false;
}

QList<QByteArray> PendingEntry::countMarks()
{
    // The key goes in with its quotes and colon, as compact JSON writes it. Quotes inside a text
    // are escaped, so a stack that mentions "alarm": is not counted. The first two marks stand for
    // a reading or a cell, the others for a whole line, which matches size().
    const auto mark = [](const QString& key) { return '"' + key.toUtf8() + "\":"; };
    return {mark(ReadingSchema::column(ReadingColumn::Created).waitingKey),
            mark(CellSchema::column(CellColumn::Cell).waitingKey), mark(AlarmKey), mark(HealthKey)};
}
