#include "TextFileFormat.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

// A mark that is part of the text (a second one) stays; the file's own is cut off before decoding.
constexpr auto Flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes); // stateful: a character cut at the end is no error
    return !decoder.hasError();
}
} // namespace

QByteArray TextFileFormat::bom() const
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return QByteArrayLiteral("\xEF\xBB\xBF");
    case Encoding::Utf16LE:
        return QByteArrayLiteral("\xFF\xFE");
    case Encoding::Utf16BE:
        return QByteArrayLiteral("\xFE\xFF");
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
    if (head.startsWith("\xEF\xBB\xBF"))
        f.encoding = Encoding::Utf8Bom;
    else if (head.startsWith("\xFF\xFE"))
        f.encoding = Encoding::Utf16LE;
    else if (head.startsWith("\xFE\xFF"))
        f.encoding = Encoding::Utf16BE;
    else if (!isUtf8(head))
        f.encoding = Encoding::Latin1;
    const QString text = f.decode(head.mid(f.bomSize()));
    f.empty = text.isEmpty();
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
