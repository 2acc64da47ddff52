// Telling a text file's encoding: what is read for sure decodes and encodes
// back to the same bytes; a character cut at the end does not decide, so the
// beginning of a UTF-8 file is UTF-8 wherever it is cut; and nothing but the
// cut character is left over at the end.
#include "FuzzCheck.h"
#include "ground/TextFileFormat.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int cut = input.pick(256);
    const QByteArray bytes = input.rest();
    const TextFileFormat format = TextFileFormat::detect(bytes);
    if (!format.doubt.isEmpty())
        return 0;
    FUZZ_CHECK(bytes.startsWith(format.bom()));
    const int cutEnd = format.cutEnd(bytes.right(4), bytes.size());
    FUZZ_CHECK(cutEnd >= 0 && cutEnd <= 3 && cutEnd <= bytes.size() - format.bomSize());
    const QByteArray body = bytes.mid(format.bomSize()).chopped(cutEnd);
    FUZZ_CHECK(body.size() % format.unitSize() == 0);
    const QString text = format.decode(body);
    FUZZ_CHECK(format.encode(text) == body);
    FUZZ_CHECK(format.empty == (bytes.size() == format.bomSize()));

    using Encoding = TextFileFormat::Encoding;
    if (format.encoding == Encoding::Utf8 || format.encoding == Encoding::Utf8Bom) {
        QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        strict.decode(body);
        FUZZ_CHECK(!strict.hasError());
        const QByteArray start = bytes.left(std::max<qsizetype>(format.bomSize(), bytes.size() - cut));
        const TextFileFormat startFormat = TextFileFormat::detect(start);
        FUZZ_CHECK(startFormat.doubt.isEmpty());
        FUZZ_CHECK(startFormat.encoding == format.encoding);
    }
    return 0;
}
