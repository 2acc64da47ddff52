/*
 * Translates port settings and program options to and from the text of an INI file. The port part
 * works through PortReader on the way in and a small put helper on the way out, with shared lists
 * of words that tie texts to enum values. Reading starts from existing or default values, so
 * missing keys do no harm; writing changes the IniFile in memory, and the caller has to save it.
 */
#include "SettingsFile.h"

#include "IniFile.h"
#include "SettingsFormats.h"

using namespace SettingsFormats;

namespace {
// The place of a word in these lists is its value: readPort() casts the index found to the enum,
// and writePort() indexes the list with the enum. Reordering a list or its enum alone would change
// what files mean. DataBitChoices is the exception, where the index counts up from 5.
const QStringList StopBitChoices = {"1", "1.5", "2"};
const QStringList DataBitChoices = {"5", "6", "7", "8"};
const QStringList ParityChoices = {"None", "Odd", "Even", "Mark", "Space"};
const QStringList FlowChoices = {"Hardware", "Software", "None", "Custom"};
const QStringList RtsChoices = {"Disable", "Enable", "Handshake", "Toggle"};
const QStringList DtrChoices = {"Disable", "Enable", "Handshake"};

// Keeps the order of standardBaudRates(), because readPort() uses an index into this list to pick
// the rate there.
QStringList baudChoices()
{
    QStringList choices;
    for (int rate : ComPortSettings::standardBaudRates())
        choices << (rate == 0 ? QStringLiteral("Custom") : QString::number(rate));
    return choices;
}

// Has to spell rates just as baudChoices() does, since readPort() looks the written text up in
// that list.
QString baudText(int baudRate)
{
    return baudRate == 0 ? QStringLiteral("Custom") : QString::number(baudRate);
}

// Reads keys of the port section into existing variables. A missing key leaves the variable as it
// was; the methods differ in what they do with unreadable text. Only a reference to the IniFile is
// held, so it must outlive the reader.
class PortReader
{
public:
    explicit PortReader(const IniFile& ini) : m_ini(ini) {}
    std::optional<QString> text(const char* key) const
    {
        return m_ini.read(SettingsFile::PortSection, QString::fromLatin1(key));
    }
    void integer(const char* key, int& value) const
    {
        // Text that is no number keeps the present value, just like a missing key.
        if (const auto t = text(key))
            value = readInteger(*t).value_or(value);
    }
    void portFlag(const char* key, bool& value) const
    {
        if (const auto t = text(key))
            value = readPortFlag(*t);
    }
    void character(const char* key, quint8& value) const
    {
        if (const auto t = text(key))
            value = readCharacter(*t);
    }
    // Here a missing key and an unknown word part ways: the first keeps the present value, the
    // second goes to the given fallback.
    template <typename Enum>
    void choice(const char* key, const QStringList& choices, Enum& value, Enum fallback) const
    {
        if (const auto t = text(key))
            value = Enum(readChoice(*t, choices, int(fallback)));
    }

private:
    const IniFile& m_ini;
};
} // namespace

ComPortSettings SettingsFile::readPort(const IniFile& ini, const ComPortSettings& current)
{
    ComPortSettings s = current;
    const PortReader r(ini);
    if (const auto port = r.text("Port"))
        s.port = *port;
    if (const auto baud = r.text("BaudRate")) {
        const QStringList choices = baudChoices();
        // The fallback is the place of 9600 in the list, so standardBaudRates() has to contain
        // that rate.
        const int index = readChoice(*baud, choices, choices.indexOf(QStringLiteral("9600")));
        s.baudRate = ComPortSettings::standardBaudRates()[index];
        if (s.baudRate == 0) {
            // Set first so that a missing or unreadable CustomBaudRate ends as 9600 and not as the
            // rate held in current.
            s.customBaudRate = 9600;
            r.integer("CustomBaudRate", s.customBaudRate);
        }
    }
    if (const auto t = r.text("StopBits"))
        s.stopBits = StopBits(readChoice(*t, StopBitChoices, 0));
    // The index counts from five data bits: "7" is at index 2 and gives 7, and the fallback index
    // 3 gives 8.
    if (const auto t = r.text("DataBits"))
        s.dataBits = 5 + readChoice(*t, DataBitChoices, 3);
    r.choice("Parity", ParityChoices, s.parity, Parity::None);
    // Must stay ahead of the single FlowControl keys below: the summary sets the broad mode, and
    // the detailed keys present in the file then have the last word.
    if (const auto t = r.text("FlowControl"))
        s.applyFlowSummary(FlowSummary(readChoice(*t, FlowChoices, int(FlowSummary::Custom))));
    r.character("EventChar", s.eventChar);
    r.portFlag("DiscardNull", s.discardNull);
    r.portFlag("Parity.Check", s.parityCheck);
    r.portFlag("Parity.Replace", s.parityReplace);
    r.character("Parity.ReplaceChar", s.parityReplaceChar);
    r.integer("Buffer.OutputSize", s.outputSize);
    r.integer("Buffer.InputSize", s.inputSize);
    r.integer("Timeouts.ReadInterval", s.readInterval);
    r.integer("Timeouts.ReadTotalConstant", s.readTotalConstant);
    r.integer("Timeouts.ReadTotalMultiplier", s.readTotalMultiplier);
    r.integer("Timeouts.WriteTotalConstant", s.writeTotalConstant);
    r.integer("Timeouts.WriteTotalMultiplier", s.writeTotalMultiplier);
    r.choice("FlowControl.ControlRTS", RtsChoices, s.controlRts, RtsControl::Disable);
    r.choice("FlowControl.ControlDTR", DtrChoices, s.controlDtr, DtrControl::Disable);
    r.portFlag("FlowControl.DSRSensitivity", s.dsrSensitivity);
    r.portFlag("FlowControl.OutCTSFlow", s.outCtsFlow);
    r.portFlag("FlowControl.OutDSRFlow", s.outDsrFlow);
    r.portFlag("FlowControl.TxContinueOnXoff", s.txContinueOnXoff);
    r.portFlag("FlowControl.XonXoffIn", s.xonXoffIn);
    r.portFlag("FlowControl.XonXoffOut", s.xonXoffOut);
    r.character("FlowControl.XoffChar", s.xoffChar);
    r.character("FlowControl.XonChar", s.xonChar);
    // Odd buffer sizes are lowered to the next even number, 4097 to 4096; this also applies to a
    // size taken over from current.
    s.outputSize -= s.outputSize % 2 != 0 ? 1 : 0;
    s.inputSize -= s.inputSize % 2 != 0 ? 1 : 0;
    return s;
}

void SettingsFile::writePort(IniFile& ini, const ComPortSettings& s)
{
    const auto put = [&ini](const char* key, const QString& value) {
        ini.write(PortSection, QString::fromLatin1(key), value);
    };
    put("Port", s.port);
    put("BaudRate", baudText(s.baudRate));
    // Written for a custom rate alone; with a standard rate a CustomBaudRate line already in the
    // file stays untouched.
    if (s.baudRate == 0)
        put("CustomBaudRate", QString::number(s.customBaudRate));
    put("StopBits", StopBitChoices[int(s.stopBits)]);
    put("DataBits", QString::number(s.dataBits));
    put("Parity", ParityChoices[int(s.parity)]);
    // The summary is worked out from the detailed flags, which are stored below as well, so a mix
    // that is Custom can be restored from them.
    put("FlowControl", FlowChoices[int(s.flowSummary())]);
    put("EventChar", writeCharacter(s.eventChar));
    put("DiscardNull", writePortFlag(s.discardNull));
    put("Parity.Check", writePortFlag(s.parityCheck));
    put("Parity.Replace", writePortFlag(s.parityReplace));
    put("Parity.ReplaceChar", writeCharacter(s.parityReplaceChar));
    put("Buffer.OutputSize", QString::number(s.outputSize));
    put("Buffer.InputSize", QString::number(s.inputSize));
    put("Timeouts.ReadInterval", QString::number(s.readInterval));
    put("Timeouts.ReadTotalConstant", QString::number(s.readTotalConstant));
    put("Timeouts.ReadTotalMultiplier", QString::number(s.readTotalMultiplier));
    put("Timeouts.WriteTotalConstant", QString::number(s.writeTotalConstant));
    put("Timeouts.WriteTotalMultiplier", QString::number(s.writeTotalMultiplier));
    put("FlowControl.ControlRTS", RtsChoices[int(s.controlRts)]);
    put("FlowControl.ControlDTR", DtrChoices[int(s.controlDtr)]);
    put("FlowControl.DSRSensitivity", writePortFlag(s.dsrSensitivity));
    put("FlowControl.OutCTSFlow", writePortFlag(s.outCtsFlow));
    put("FlowControl.OutDSRFlow", writePortFlag(s.outDsrFlow));
    put("FlowControl.TxContinueOnXoff", writePortFlag(s.txContinueOnXoff));
    put("FlowControl.XonXoffIn", writePortFlag(s.xonXoffIn));
    put("FlowControl.XonXoffOut", writePortFlag(s.xonXoffOut));
    put("FlowControl.XoffChar", writeCharacter(s.xoffChar));
    put("FlowControl.XonChar", writeCharacter(s.xonChar));
}

ProgramOptions SettingsFile::readProgram(const IniFile& ini)
{
    ProgramOptions o;
    // A missing flag and an unreadable one both count as false.
    const auto flag = [&ini](const char* section, const char* key) {
        const auto text = ini.read(QString::fromLatin1(section), QString::fromLatin1(key));
        return text ? readOwnFlag(*text).value_or(false) : false;
    };
    // The fallback passed in is the member's own initial value, so ProgramOptions alone sets the
    // defaults for the splitters.
    const auto integer = [&ini](const char* key, int fallback) {
        const auto text = ini.read(QStringLiteral("UI_Details"), QString::fromLatin1(key));
        return text ? readInteger(*text).value_or(fallback) : fallback;
    };
    o.useOracleDatabase = flag("ORACLE", "useOracleDatabase");
    o.autoExport = flag("ORACLE", "autoExport");
    o.topVertSplitter = integer("TopVertSplitter", o.topVertSplitter);
    o.bottomSplitter = integer("BottomSplitter", o.bottomSplitter);
    o.cmdEndChar = ini.read(QStringLiteral("Config"), QStringLiteral("cmdEndChar"), o.cmdEndChar);
    return o;
}

// Writes all five keys without asking whether they are default; values equal to those in the file
// leave their lines and the changed mark alone.
void SettingsFile::writeProgram(IniFile& ini, const ProgramOptions& o)
{
    ini.write(QStringLiteral("ORACLE"), QStringLiteral("useOracleDatabase"),
              writeOwnFlag(o.useOracleDatabase));
    ini.write(QStringLiteral("ORACLE"), QStringLiteral("autoExport"), writeOwnFlag(o.autoExport));
    ini.write(QStringLiteral("UI_Details"), QStringLiteral("TopVertSplitter"),
              QString::number(o.topVertSplitter));
    ini.write(QStringLiteral("UI_Details"), QStringLiteral("BottomSplitter"),
              QString::number(o.bottomSplitter));
    // Free text, unlike the flags and numbers above: IniFile::write() throws if it holds a line
    // break or characters the file's encoding lacks, and the keys before it are then already set
    // in memory.
    ini.write(QStringLiteral("Config"), QStringLiteral("cmdEndChar"), o.cmdEndChar);
}
