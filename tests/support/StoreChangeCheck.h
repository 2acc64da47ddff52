#pragma once

#include "core/storage/ReadingStore.h"

#include <QObject>
#include <QTest>

#include <optional>
#include <utility>

// Checks that a reading store says each change of its rows as it makes it,
// as Qt's model tester checks a model: every "about to" is followed by its
// "done" for the same rows before anything else, the rows named are there,
// and what the store holds afterwards is what it said: a copy kept from the
// signals alone must match it. Small tables are compared whole after every
// change, large ones around the rows that changed.
class StoreChangeCheck : public QObject
{
public:
    explicit StoreChangeCheck(const ReadingStore& store) : m_store(store), m_rows(held())
    {
        connect(&store, &ReadingStore::aboutToReset, this, [this] { begin(Change::Reset, 0, -1); });
        connect(&store, &ReadingStore::wasReset, this, [this] {
            if (end(Change::Reset, 0, -1))
                m_rows = held();
        });
        connect(&store, &ReadingStore::rowsAboutToBeInserted, this, [this](int first, int last) {
            QVERIFY2(first >= 0 && first <= m_store.rowCount() && last >= first, qPrintable(span(first, last)));
            begin(Change::Insert, first, last);
        });
        connect(&store, &ReadingStore::rowsInserted, this, [this](int first, int last) {
            if (!end(Change::Insert, first, last))
                return;
            QCOMPARE(m_store.rowCount(), int(m_rows.size()) + (last - first + 1));
            for (int row = first; row <= last; ++row)
                m_rows.insert(row, m_store.at(row));
            compareAround(first, last);
        });
        connect(&store, &ReadingStore::rowsAboutToBeRemoved, this, [this](int first, int last) {
            QVERIFY2(first >= 0 && last >= first && last < m_store.rowCount(), qPrintable(span(first, last)));
            begin(Change::Remove, first, last);
        });
        connect(&store, &ReadingStore::rowsRemoved, this, [this](int first, int last) {
            if (!end(Change::Remove, first, last))
                return;
            QCOMPARE(m_store.rowCount(), int(m_rows.size()) - (last - first + 1));
            m_rows.remove(first, last - first + 1);
            compareAround(first, first - 1);
        });
        connect(&store, &ReadingStore::valueChanged, this, [this](int row, int position) {
            QVERIFY2(!m_pending, "a value changed in the middle of another change");
            QVERIFY2(row >= 0 && row < m_store.rowCount(), qPrintable(QString::number(row)));
            QVERIFY2(position >= 0 && position < m_store.columnCount(), qPrintable(QString::number(position)));
            m_rows[row] = m_store.at(row);
            compareAround(row, row);
        });
    }

    // How many changes were said, each counted once at its end.
    int changes() const { return m_changes; }

private:
    enum class Change { Reset, Insert, Remove };
    struct Pending
    {
        Change change;
        int first;
        int last;
    };
    static constexpr int WholeCompareLimit = 2000;

    QList<StoredReading> held() const
    {
        QList<StoredReading> rows;
        for (int row = 0; row < m_store.rowCount(); ++row)
            rows.append(m_store.at(row));
        return rows;
    }
    static QString span(int first, int last) { return QStringLiteral("rows %1 to %2").arg(first).arg(last); }

    void begin(Change change, int first, int last)
    {
        QVERIFY2(!m_pending, "a change began in the middle of another");
        QCOMPARE(m_store.rowCount(), int(m_rows.size())); // nothing changed unsaid before it
        m_pending = Pending{change, first, last};
    }
    bool end(Change change, int first, int last)
    {
        const std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
        ++m_changes;
        [&] {
            QVERIFY2(pending, "a change ended that had not begun");
            QVERIFY2(pending->change == change && pending->first == first && pending->last == last,
                     qPrintable("ended otherwise than it began: " + span(first, last)));
        }();
        return !QTest::currentTestFailed();
    }
    // Rows first to last are new; their neighbours must be the rows said to stand there.
    void compareAround(int first, int last)
    {
        const bool whole = m_rows.size() <= WholeCompareLimit;
        const int from = whole ? 0 : std::max(0, first - 1);
        const int to = whole ? int(m_rows.size()) - 1 : std::min(int(m_rows.size()) - 1, last + 1);
        for (int row = from; row <= to; ++row) {
            const StoredReading& kept = m_rows[row];
            const StoredReading& now = m_store.at(row);
            QVERIFY2(kept.id == now.id && kept.reading == now.reading,
                     qPrintable(QStringLiteral("row %1 is not what the store said").arg(row)));
        }
    }

    const ReadingStore& m_store;
    QList<StoredReading> m_rows;
    std::optional<Pending> m_pending;
    int m_changes = 0;
};
