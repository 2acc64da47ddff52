/*
 * Works out how an existing text file is encoded and how its lines end, and converts text to and
 * from that encoding. detect() reads the mark first, because the line end can only be searched for
 * in decoded text.
 */
#include "TextFileFormat.h"

namespace {
QStringConverter::Encoding converterOf(TextFileFormat::Encoding e)
{
    switch (e) {
    case TextFileFormat::Encoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextFileFormat::Encoding::Utf16BE:
        return QStringConverter::Utf16BE;
    // Both UTF-8 forms share a converter; they differ only in the mark, which bomSize() accounts
    // for.
    default:
        return QStringConverter::Utf8;
    }
}
} // namespace

int TextFileFormat::bomSize() const
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return 3;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return 2;
    case Encoding::Utf8:
        break;
    }
    return 0;
}

QString TextFileFormat::decode(const QByteArray& bytes) const
{
    QStringDecoder decoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray TextFileFormat::encode(const QString& text) const
{
    // Without the WriteBom flag no mark is put in front, so the result can follow text already in
    // a file.
    QStringEncoder encoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

TextFileFormat TextFileFormat::detect(const QByteArray& head)
{
    // The defaults stand where nothing is found: UTF-8 without a mark, and "\r\n".
    TextFileFormat f;
    if (head.startsWith("\xEF\xBB\xBF"))
        f.encoding = Encoding::Utf8Bom;
    else if (head.startsWith("\xFF\xFE"))
        f.encoding = Encoding::Utf16LE;
    else if (head.startsWith("\xFE\xFF"))
        f.encoding = Encoding::Utf16BE;
    // The mark is cut off first, so a file holding nothing else counts as empty.
    const QString text = f.decode(head.mid(f.bomSize()));
    f.empty = text.isEmpty();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            // Looks one character ahead: "a\r\nb" gives "\r\n", while "a\rb" gives "\r".
            f.lineEnd = i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n")
                                                                                : QStringLiteral("\r");
            break;
        }
        if (c == QLatin1Char('\n')) {
            f.lineEnd = QStringLiteral("\n");
            break;
        }
        // U+2028 is the Unicode line separator.
        if (c == QChar(0x2028)) {
            f.lineEnd = QString(QChar(0x2028));
            break;
        }
    }
    return f;
}
