// INI files as anyone may have edited them: a file that is read takes a
// value and gives it back after a save, in the encoding it was found in;
// a section that is new goes behind the old bytes, which stay as they were;
// and a file that is refused, or a save that is (a character cut short at
// the end, a change that would leave the file unreadable), stays untouched.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "core/settings/IniFile.h"
#include "ground/AppError.h"
#include "ground/TextFileFormat.h"

namespace {
// A value as a user might type it: printable, no blanks around it.
QString valueFrom(const QByteArray& bytes)
{
    QString value;
    for (const char c : bytes) {
        const auto u = uchar(c);
        if (u >= 0x21 && u != 0x7F)
            value.append(QChar(u >= 0x80 ? char16_t(0x100 + u) : char16_t(u))); // also beyond Latin-1
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool newSection = input.pick(2) == 0;
    QString value = valueFrom(input.take(input.pick(24)));
    const QByteArray old = input.rest();
    const QString path = scratchPath(QStringLiteral("fuzz.ini"));
    writeWhole(path, old);

    std::optional<IniFile> ini;
    try {
        ini.emplace(path);
    } catch (const AppError&) {
        FUZZ_CHECK(!TextFileFormat::detect(old).doubt.isEmpty());
        FUZZ_CHECK(readWhole(path) == old);
        return 0;
    }
    const QStringList oldLines = ini->lines();
    const TextFileFormat oldFormat = TextFileFormat::detect(old);
    const QString section = newSection ? QStringLiteral("Fuzz\u00E9Section") : QStringLiteral("ComPort");
    const QString key = QStringLiteral("Port");
    const bool sectionWasThere = oldFormat.decode(old).contains(section, Qt::CaseInsensitive);
    try {
        ini->write(section, key, value);
    } catch (const AppError&) {
        FUZZ_CHECK(!oldFormat.canEncode(value));
        value = QStringLiteral("COM3");
        ini->write(section, key, value);
    }
    try {
        ini->save();
    } catch (const AppError& error) {
        // Refused (a character cut short at the end, or the file would no
        // longer read for sure): nothing written.
        FUZZ_CHECK(error.text().startsWith(QStringLiteral("Cannot write")));
        FUZZ_CHECK(readWhole(path) == old);
        return 0;
    }

    const QByteArray saved = readWhole(path);
    const IniFile again(path); // never refused after a save of ours
    FUZZ_CHECK(again.read(section, key) == value.left(IniFile::MaxValueLength));
    const TextFileFormat savedFormat = TextFileFormat::detect(saved);
    FUZZ_CHECK(savedFormat.doubt.isEmpty());
    // Read the same way as before: the same encoding, or one that gives the
    // same text (a Latin-1 file whose last Latin-1 byte went is ASCII).
    if (!oldFormat.empty)
        FUZZ_CHECK(oldFormat.keepsReading(saved));
    if (newSection && !sectionWasThere) {
        FUZZ_CHECK(saved.startsWith(old));
        FUZZ_CHECK(again.lines().mid(0, oldLines.size()) == oldLines);
    }
    return 0;
}
