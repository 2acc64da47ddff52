/*
 * Translates between a serial line's plain bytes and a telnet stream that also carries option
 * negotiation and line settings. decode() is a state machine whose state outlives the call: it
 * sorts each byte into data, a command, an option or a subnegotiation, and collects the answers to
 * send back. Four tables hold, per option and direction, what is on and what has been asked for;
 * encode() and decode() consult them for binary mode. setLine() depends on them too: its commands
 * wait until the server's DO for the COM-port option arrives and then leave in that answer.
 */
#include "Rfc2217Codec.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace {
// None is 1, not 0, because in RFC 2217 a 0 asks for the current setting instead of changing it.
quint8 parityCode(Parity parity)
{
    switch (parity) {
    case Parity::Odd:
        return 2;
    case Parity::Even:
        return 3;
    case Parity::Mark:
        return 4;
    case Parity::Space:
        return 5;
    case Parity::None:
        break;
    }
    return 1;
}

// The codes are not in order of length: 2 means two stop bits and 3 means one and a half.
quint8 stopSizeCode(StopBits bits)
{
    switch (bits) {
    case StopBits::Two:
        return 2;
    case StopBits::OneAndHalf:
        return 3;
    case StopBits::One:
        break;
    }
    return 1;
}

// SET-CONTROL values for outbound flow control.
quint8 flowCode(LineFlow flow)
{
    switch (flow) {
    case LineFlow::Software:
        return 2;
    case LineFlow::Hardware:
        return 3;
    case LineFlow::None:
        break;
    }
    return 1;
}

void appendVerb(QByteArray& out, quint8 verb, quint8 option)
{
    out.append(char(Rfc2217Codec::Iac));
    out.append(char(verb));
    out.append(char(option));
}
} // namespace

// The COM-port option is allowed only on our side: a server that offers it with WILL gets DONT
// from negotiate().
bool Rfc2217Codec::weMay(quint8 option)
{
    return option == Binary || option == SuppressGoAhead || option == ComPortOption;
}

bool Rfc2217Codec::theyMay(quint8 option)
{
    // Not ECHO: the device echoes, the server must not add its own.
    return option == Binary || option == SuppressGoAhead;
}

QByteArray Rfc2217Codec::opening()
{
    QByteArray out;
    for (quint8 option : {Binary, ComPortOption}) {
        // The asked flag lets negotiate() recognise the server's DO as the reply to this WILL and
        // not answer it again. It also makes a second call add nothing while the first request is
        // open.
        if (!m_localOn[option] && !m_localAsked[option]) {
            m_localAsked[option] = true;
            appendVerb(out, Will, option);
        }
    }
    if (!m_remoteOn[Binary] && !m_remoteAsked[Binary]) {
        m_remoteAsked[Binary] = true;
        appendVerb(out, Do, Binary);
    }
    return out;
}

Rfc2217Codec::Decoded Rfc2217Codec::decode(QByteArrayView bytes)
{
    Decoded out;
    out.data.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = quint8(c);
        switch (m_state) {
        case State::Data:
            if (byte == Iac) {
                m_state = State::Command;
            } else if (byte == 0 && m_afterCr && !m_remoteOn[Binary]) {
                m_afterCr = false; // CR NUL stands for a bare CR
            } else {
                out.data.append(c);
                // Kept between calls, so a CR at the end of one piece still swallows a NUL at the
                // start of the next.
                m_afterCr = byte == '\r';
            }
            break;
        case State::Command:
            onCommand(byte, out);
            break;
        case State::Option:
            m_state = State::Data;
            negotiate(m_verb, byte, out);
            break;
        case State::Sub:
            if (byte == Iac) {
                m_state = State::SubCommand;
            } else if (m_sub.size() < MaxSubnegotiation) {
                m_sub.append(c);
            } else {
                // The bytes are still read up to the closing IAC SE, so decoding stays in step;
                // only the contents are discarded.
                m_subTooLong = true;
            }
            break;
        case State::SubCommand:
            // A doubled IAC is one value byte of 255, not the end of the subnegotiation.
            if (byte == Iac) {
                m_state = State::Sub;
                if (m_sub.size() < MaxSubnegotiation)
                    m_sub.append(c);
                else
                    m_subTooLong = true;
            } else if (byte == Se) {
                m_state = State::Data;
                if (!m_subTooLong)
                    subnegotiation();
            } else {
                // A command inside a subnegotiation ends it unread.
                onCommand(byte, out);
            }
            break;
        }
    }
    return out;
}

void Rfc2217Codec::onCommand(quint8 byte, Decoded& out)
{
    // Data is the default next state; a verb or SB below overrides it. Coming from SubCommand,
    // this is also what abandons the unfinished subnegotiation, and a new SB starts with an empty
    // buffer.
    m_state = State::Data;
    switch (byte) {
    case Iac:
        out.data.append(char(Iac));
        // The 255 stands between the CR and whatever follows, so a NUL after it is data.
        m_afterCr = false;
        break;
    case Will:
    case Wont:
    case Do:
    case Dont:
        m_verb = byte;
        m_state = State::Option;
        break;
    case Sb:
        m_sub.clear();
        m_subTooLong = false;
        m_state = State::Sub;
        break;
    default:
        break; // NOP, data mark, break, go ahead and the like mean nothing here
    }
}

void Rfc2217Codec::negotiate(quint8 verb, quint8 option, Decoded& out)
{
    // Answer only what changes a state, so two sides never echo each other for ever.
    switch (verb) {
    // After opening(), WILL BINARY only confirms our DO and gets no answer; unasked, the same WILL
    // is answered with DO. Either way the request is settled and its flag cleared.
    case Will:
        if (!theyMay(option)) {
            appendVerb(out.answer, Dont, option);
        } else if (!m_remoteOn[option]) {
            m_remoteOn[option] = true;
            if (!m_remoteAsked[option])
                appendVerb(out.answer, Do, option);
        }
        m_remoteAsked[option] = false;
        break;
    case Wont:
        if (m_remoteOn[option]) {
            m_remoteOn[option] = false;
            appendVerb(out.answer, Dont, option);
        }
        m_remoteAsked[option] = false;
        break;
    case Do:
        if (!weMay(option)) {
            appendVerb(out.answer, Wont, option);
        } else if (!m_localOn[option]) {
            m_localOn[option] = true;
            if (!m_localAsked[option])
                appendVerb(out.answer, Will, option);
            // The held settings come after any WILL, so the server reads the agreement before the
            // commands. The exchange empties them, so they go out once.
            if (option == ComPortOption)
                out.answer.append(std::exchange(m_heldLine, QByteArray()));
        }
        m_localAsked[option] = false;
        break;
    case Dont:
        // A refusal of something that was never on needs no answer. If the COM-port option was on,
        // comPortAgreed() is false from here and setLine() holds its commands again.
        if (m_localOn[option]) {
            m_localOn[option] = false;
            appendVerb(out.answer, Wont, option);
        }
        m_localAsked[option] = false;
        break;
    default:
        break;
    }
}

void Rfc2217Codec::subnegotiation()
{
    // Three bytes are the option, the command and at least one byte of value, which is why the
    // cases below may read value[0] unchecked.
    if (m_sub.size() < 3 || quint8(m_sub[0]) != ComPortOption)
        return;
    const quint8 code = quint8(m_sub[1]);
    const QByteArrayView value = QByteArrayView(m_sub).sliced(2);
    switch (code) {
    // The speed is four bytes, highest first: 115200 arrives as 00 01 C2 00. Another length is
    // ignored and the last confirmed speed stays.
    case ServerReply + SetBaudRate:
        if (value.size() == 4)
            m_confirmed.baudRate = qFromBigEndian<quint32>(value.data());
        break;
    case ServerReply + SetDataSize:
        m_confirmed.dataSize = quint8(value[0]);
        break;
    case ServerReply + SetParity:
        m_confirmed.parity = quint8(value[0]);
        break;
    case ServerReply + SetStopSize:
        m_confirmed.stopSize = quint8(value[0]);
        break;
    case ServerReply + SetControl:
        if (const auto control = quint8(value[0]); control >= 1 && control <= 3)
            m_confirmed.control = control; // outbound flow control; DTR, RTS and the like are not asked
        break;
    default:
        break; // line and modem state notices: the lamps of a network line stay dark
    }
}

QByteArray Rfc2217Codec::encode(QByteArrayView data) const
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 16 + 2);
    // Binary mode is agreed for each direction separately: sending follows our side, while
    // decode() looks at the server's. Without it "\r\n" passes unchanged and a lone "\r" gains a
    // NUL.
    const bool binary = m_localOn[Binary];
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        out.append(c);
        if (quint8(c) == Iac)
            out.append(c);
        else if (c == '\r' && !binary && (i + 1 == data.size() || data[i + 1] != '\n'))
            out.append('\0'); // a bare CR is CR NUL on a telnet line that is not binary
    }
    return out;
}

// Value bytes of 255 are doubled so that they cannot be taken for the closing IAC SE. Setting no
// parity, code 3 with value 1, gives FF FA 2C 03 01 FF F0.
QByteArray Rfc2217Codec::comPortCommand(quint8 code, QByteArrayView value)
{
    QByteArray out;
    out.append(char(Iac));
    out.append(char(Sb));
    out.append(char(ComPortOption));
    out.append(char(code));
    for (const char c : value) {
        out.append(c);
        if (quint8(c) == Iac)
            out.append(c);
    }
    out.append(char(Iac));
    out.append(char(Se));
    return out;
}

QByteArray Rfc2217Codec::setLine(const ComPortSettings& settings)
{
    char baud[4];
    // A negative speed becomes 0 first, as the cast would turn it into a huge number.
    qToBigEndian<quint32>(quint32(std::max(settings.effectiveBaudRate(), 0)), baud);
    const auto one = [](quint8 value) { return QByteArray(1, char(value)); };
    const QByteArray commands =
        comPortCommand(SetBaudRate, QByteArrayView(baud, 4)) +
        comPortCommand(SetDataSize, one(quint8(std::clamp(settings.dataBits, 5, 8)))) +
        comPortCommand(SetParity, one(parityCode(settings.parity))) +
        comPortCommand(SetStopSize, one(stopSizeCode(settings.stopBits))) +
        comPortCommand(SetControl, one(flowCode(settings.lineFlow())));
    // Settings held from an earlier call are older than these and must not follow them.
    if (comPortAgreed()) {
        m_heldLine.clear();
        return commands;
    }
    // Replaces what was held before, so only the newest settings are sent once the server agrees.
    m_heldLine = commands;
    return {};
}
