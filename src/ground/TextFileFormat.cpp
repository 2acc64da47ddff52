#include "TextFileFormat.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <optional>

namespace {
QStringConverter::Encoding converterOf(TextFileFormat::Encoding e)
{
    switch (e) {
    case TextFileFormat::Encoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextFileFormat::Encoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextFileFormat::Encoding::Latin1:
        return QStringConverter::Latin1;
    case TextFileFormat::Encoding::Utf8:
    case TextFileFormat::Encoding::Utf8Bom:
        break;
    }
    return QStringConverter::Utf8;
}

bool isUtf16(TextFileFormat::Encoding e)
{
    return e == TextFileFormat::Encoding::Utf16LE || e == TextFileFormat::Encoding::Utf16BE;
}

// A mark that is part of the text (a second one) stays; the file's own is cut off before decoding.
constexpr auto Flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes); // stateful: a character cut at the end is no error
    return !decoder.hasError();
}

// Zero bytes at even and at odd offsets, over whole pairs of bytes.
struct ZeroPattern
{
    qsizetype even = 0;
    qsizetype odd = 0;
};

ZeroPattern zerosOf(const QByteArray& bytes)
{
    ZeroPattern zeros;
    const qsizetype end = bytes.size() / 2 * 2;
    for (qsizetype i = 0; i < end; i += 2) {
        zeros.even += bytes[i] == '\0' ? 1 : 0;
        zeros.odd += bytes[i + 1] == '\0' ? 1 : 0;
    }
    return zeros;
}

// UTF-16 code units as a text file holds them: no NUL or other control
// characters than blanks and line ends, and surrogates only in pairs (a high
// one at the very end may be cut).
bool readsAsPlainText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\v')
            return false;
        if (QChar::isLowSurrogate(c))
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size())
                break;
            if (!QChar::isLowSurrogate(text[++i].unicode()))
                return false;
        }
    }
    return true;
}

QString wholeUnits(const TextFileFormat& f, const QByteArray& bytes)
{
    return f.decode(bytes.left(bytes.size() / 2 * 2));
}

// A file without a mark is UTF-16 when nearly all zero bytes sit on one side
// of the pairs, as ASCII characters put them, and it reads as text that way.
std::optional<TextFileFormat::Encoding> guessUtf16(const QByteArray& bytes)
{
    const ZeroPattern zeros = zerosOf(bytes);
    TextFileFormat f;
    if (zeros.odd > 4 * zeros.even)
        f.encoding = TextFileFormat::Encoding::Utf16LE;
    else if (zeros.even > 4 * zeros.odd)
        f.encoding = TextFileFormat::Encoding::Utf16BE;
    else
        return std::nullopt;
    if (!readsAsPlainText(wholeUnits(f, bytes)))
        return std::nullopt;
    return f.encoding;
}

QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The start of a mark that is not a whole one: bytes FE or FF (never UTF-8,
// and no INI or CSV file begins with þ or ÿ), or EF BB without BF. A lone
// EF is a character cut short, which decides nothing.
bool startsWithBrokenMark(const QByteArray& head)
{
    if (head.isEmpty())
        return false;
    const auto first = uchar(head[0]);
    if (first == 0xFE || first == 0xFF)
        return true;
    return head.startsWith("\xEF\xBB");
}
} // namespace

QByteArray TextFileFormat::bom() const
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16LE:
        return marked ? QByteArrayLiteral("\xFF\xFE") : QByteArray();
    case Encoding::Utf16BE:
        return marked ? QByteArrayLiteral("\xFE\xFF") : QByteArray();
    case Encoding::Utf8:
    case Encoding::Latin1:
        break;
    }
    return QByteArray();
}

QString TextFileFormat::name() const
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 with byte-order mark");
    case Encoding::Latin1:
        return QStringLiteral("Latin-1");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    case Encoding::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

QString TextFileFormat::decode(const QByteArray& bytes) const
{
    QStringDecoder decoder(converterOf(encoding), Flags);
    return decoder.decode(bytes);
}

QByteArray TextFileFormat::encode(const QString& text) const
{
    QStringEncoder encoder(converterOf(encoding), Flags);
    return encoder.encode(text);
}

bool TextFileFormat::canEncode(const QString& text) const
{
    if (encoding == Encoding::Latin1) {
        for (const QChar c : text) {
            if (c.unicode() > 0xFF)
                return false;
        }
        return true;
    }
    return decode(encode(text)) == text; // only lone surrogates fail here
}

TextFileFormat TextFileFormat::detect(const QByteArray& head)
{
    TextFileFormat f;
    if (head.startsWith("\xEF\xBB\xBF")) {
        f.encoding = Encoding::Utf8Bom;
    } else if (head.startsWith("\xFF\xFE")) {
        f.encoding = Encoding::Utf16LE;
        f.marked = true;
    } else if (head.startsWith("\xFE\xFF")) {
        f.encoding = Encoding::Utf16BE;
        f.marked = true;
    } else if (startsWithBrokenMark(head)) {
        f.doubt = QStringLiteral("it begins with a broken byte-order mark (%1)").arg(hexOf(head.left(3)));
        return f;
    } else if (head.contains('\0')) {
        const auto utf16 = guessUtf16(head);
        if (!utf16) {
            f.doubt = QStringLiteral("it holds zero bytes, but does not read as UTF-16 text");
            return f;
        }
        f.encoding = *utf16;
    } else if (!isUtf8(head)) {
        f.encoding = Encoding::Latin1;
    }

    const QByteArray body = head.mid(f.bomSize());
    if (f.encoding == Encoding::Utf8Bom && !isUtf8(body)) {
        f.doubt = QStringLiteral("its byte-order mark says UTF-8, but its text is not");
        return f;
    }
    if (isUtf16(f.encoding)) {
        // A mark that contradicts the text: the mark or the text is damaged.
        const ZeroPattern zeros = zerosOf(body);
        const bool little = f.encoding == Encoding::Utf16LE;
        const qsizetype expected = little ? zeros.odd : zeros.even;
        const qsizetype contrary = little ? zeros.even : zeros.odd;
        if (contrary > 2 * expected) {
            f.doubt = QStringLiteral("its byte-order mark says %1, but its text is not").arg(f.name());
            return f;
        }
    }
    const QString text = isUtf16(f.encoding) ? wholeUnits(f, body) : f.decode(body);
    if (text.contains(QChar(u'\0'))) {
        f.doubt = QStringLiteral("it holds NUL characters, which no text of %1 holds").arg(f.name());
        return f;
    }
    f.empty = body.isEmpty();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            f.lineEnd = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n")
                                                                                : QStringLiteral("\r");
            break;
        }
        if (c == QLatin1Char('\n')) {
            f.lineEnd = QStringLiteral("\n");
            break;
        }
        if (c == QChar(0x2028)) {
            f.lineEnd = QString(QChar(0x2028));
            break;
        }
    }
    return f;
}

bool TextFileFormat::keepsReading(const QByteArray& head) const
{
    const TextFileFormat again = detect(head);
    if (!again.doubt.isEmpty() || again.bom() != bom())
        return false;
    const QByteArray body = head.mid(bomSize());
    return again.encoding == encoding || again.decode(body) == decode(body);
}

int TextFileFormat::cutEnd(const QByteArray& tail, qint64 fileSize) const
{
    const qint64 body = fileSize - bomSize();
    const qsizetype available = std::min<qint64>(tail.size(), body);
    if (available <= 0)
        return 0;
    const auto byteAt = [&](qsizetype fromEnd) { return uchar(tail[tail.size() - fromEnd]); };
    if (isUtf16(encoding)) {
        int cut = body % 2 != 0 ? 1 : 0;
        if (available >= cut + 2) {
            const uchar first = byteAt(cut + 2);
            const uchar second = byteAt(cut + 1);
            const char16_t unit =
                encoding == Encoding::Utf16LE ? char16_t(second << 8 | first) : char16_t(first << 8 | second);
            if (QChar::isHighSurrogate(unit))
                cut += 2;
        }
        return cut;
    }
    if (encoding == Encoding::Latin1)
        return 0;
    // The last lead byte among the last four, and whether its sequence is whole.
    for (qsizetype fromEnd = 1; fromEnd <= std::min<qsizetype>(4, available); ++fromEnd) {
        const uchar b = byteAt(fromEnd);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte
        const int needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return needed > fromEnd ? int(fromEnd) : 0;
    }
    return 0;
}

QString TextFileFormat::cutEndReason(int cutBytes) const
{
    const QString harm = isUtf16(encoding) && cutBytes % 2 != 0
                             ? QStringLiteral("be one byte off")
                             : QStringLiteral("not read back as %1").arg(name());
    return QStringLiteral("it ends inside a character (its last %1 byte(s) are a %2 character cut short), "
                          "so text added behind it would %3")
        .arg(cutBytes)
        .arg(name(), harm);
}
