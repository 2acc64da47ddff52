#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A property that does not hold ends the run, so that libFuzzer keeps the
// input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// Takes the input apart: small numbers for choices and cut points first, the
// rest as the bytes under test.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    {
    }

    // One byte as a number below `bound` (0 when the input is used up).
    int pick(int bound)
    {
        if (m_at >= m_bytes.size() || bound <= 1)
            return 0;
        return uchar(m_bytes[m_at++]) % bound;
    }
    // What is left of the input.
    QByteArray rest() const { return m_bytes.mid(m_at); }
    // Up to `count` bytes.
    QByteArray take(qsizetype count)
    {
        const QByteArray part = m_bytes.mid(m_at, count);
        m_at += part.size();
        return part;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// Cut points through `size` characters, from a seed: pieces of 0 to 63
// characters, so that splits fall everywhere, empty pieces included.
inline QList<qsizetype> cutPoints(quint32 seed, qsizetype size)
{
    QList<qsizetype> cuts;
    qsizetype at = 0;
    while (at < size) {
        seed = seed * 1664525u + 1013904223u;
        at = std::min(size, at + qsizetype(seed >> 26));
        cuts.append(at);
    }
    return cuts;
}

// The text in pieces that end at the cut points.
inline QStringList piecesOf(const QString& text, quint32 seed)
{
    QStringList pieces;
    qsizetype from = 0;
    for (const qsizetype to : cutPoints(seed, text.size())) {
        pieces.append(text.mid(from, to - from));
        from = to;
    }
    return pieces;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
