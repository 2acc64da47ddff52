// Pieces equal the whole: however the line splits what the device sends, the
// line ends, the receive buffer and its completion, the terminator count and
// the collected reply are those of the same text in one piece.
#include "FuzzCheck.h"
#include "core/console/LineEndNormalizer.h"
#include "core/console/ReplyAssembler.h"
#include "core/console/ReplyCollector.h"
#include "core/console/StreamMatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const quint32 seed = quint32(input.pick(256)) << 8 | quint32(input.pick(256));
    const int fromLine = input.pick(8);
    const QString terminatorSetting = QString::fromLatin1(input.take(input.pick(4)));
    // One character per byte, as the port hands them on.
    const QString text = QString::fromLatin1(input.rest());
    const QStringList pieces = piecesOf(text, seed);

    LineEndNormalizer wholeLines;
    const QString normalized = wholeLines.normalize(text);
    LineEndNormalizer pieceLines;
    QStringList normalizedPieces;
    for (const QString& piece : pieces)
        normalizedPieces.append(pieceLines.normalize(piece));
    FUZZ_CHECK(normalizedPieces.join(QString()) == normalized);

    // A small bound, so that the buffer is trimmed on the way.
    constexpr qsizetype Bound = 64;
    ReplyAssembler whole(Bound);
    whole.setTerminator(terminatorSetting);
    const QString terminator = whole.terminator();
    FUZZ_CHECK(!terminator.isEmpty());
    const bool wholeCompletes = whole.append(text);
    ReplyAssembler split(Bound);
    split.setTerminator(terminatorSetting);
    int completions = 0;
    qsizetype received = 0;
    qsizetype completedWithin = -1; // the end of the piece that completed it
    qsizetype completingPieceStart = -1;
    for (const QString& piece : pieces) {
        const qsizetype start = received;
        received += piece.size();
        if (split.append(piece)) {
            ++completions;
            completedWithin = received;
            completingPieceStart = start;
        }
        FUZZ_CHECK(split.droppedChars() + split.buffer().size() == received);
        FUZZ_CHECK(text.mid(0, received).endsWith(split.buffer()));
    }
    FUZZ_CHECK(completions == (wholeCompletes ? 1 : 0));
    FUZZ_CHECK(split.isComplete() == whole.isComplete());
    if (wholeCompletes) {
        const qsizetype end = text.indexOf(terminator) + terminator.size();
        FUZZ_CHECK(completingPieceStart < end && end <= completedWithin);
    }

    StreamMatcher wholeMatch(terminator);
    StreamMatcher pieceMatch(terminator);
    int found = 0;
    for (const QString& piece : pieces)
        found += pieceMatch.feed(piece);
    FUZZ_CHECK(found == wholeMatch.feed(text));

    ReplyCollector wholeReply;
    wholeReply.add(normalized);
    ReplyCollector pieceReply;
    for (const QString& piece : std::as_const(normalizedPieces))
        pieceReply.add(piece);
    FUZZ_CHECK(pieceReply.lineCount() == wholeReply.lineCount());
    FUZZ_CHECK(pieceReply.finish(terminator, fromLine) == wholeReply.finish(terminator, fromLine));
    return 0;
}
