#pragma once

#include "ComPortSettings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>

// The telnet side of a COM-port server (telnet with the COM-PORT-OPTION of
// RFC 2217): escapes what goes out, takes the server's commands out of what
// comes in and answers its negotiation, and turns the line settings into
// COM-PORT-OPTION commands, held back until the server has agreed to them.
// Bytes in, bytes out; the connection belongs to someone else.
//
// Spoken: BINARY and SUPPRESS-GO-AHEAD both ways, COM-PORT-OPTION from us
// (speed, data bits, parity, stop bits, outbound flow control) and the
// server's confirmations of those. Every other option is refused; the
// server's line and modem state notices are read and ignored.
class Rfc2217Codec
{
public:
    // Telnet commands and options (RFC 854, 856, 858, 2217).
    enum : quint8 {
        Se = 240,
        Nop = 241,
        Sb = 250,
        Will = 251,
        Wont = 252,
        Do = 253,
        Dont = 254,
        Iac = 255,
    };
    enum : quint8 { Binary = 0, Echo = 1, SuppressGoAhead = 3, ComPortOption = 44 };
    // COM-PORT-OPTION commands; the server answers each with the value plus ServerReply.
    enum : quint8 { SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, SetControl = 5 };
    static constexpr quint8 ServerReply = 100;
    // A subnegotiation longer than this is read past and forgotten.
    static constexpr qsizetype MaxSubnegotiation = 512;

    struct Decoded
    {
        QByteArray data;   // the line's own bytes
        QByteArray answer; // to send back at once
    };
    // What the server said it set; 0 where it has said nothing.
    struct Confirmed
    {
        quint32 baudRate = 0;
        quint8 dataSize = 0;
        quint8 parity = 0;
        quint8 stopSize = 0;
        quint8 control = 0;
    };

    // What a client says first: binary both ways, and that it will send COM-PORT commands.
    QByteArray opening();
    // Any piece of what the server sent; commands split across pieces are kept for the next.
    Decoded decode(QByteArrayView bytes);
    // The line's bytes as they go over telnet.
    QByteArray encode(QByteArrayView data) const;
    // The commands that set `settings` on the server's line: now, or empty
    // while the server has not agreed yet (then they follow in an answer).
    QByteArray setLine(const ComPortSettings& settings);

    bool comPortAgreed() const { return m_localOn[ComPortOption]; }
    const Confirmed& confirmed() const { return m_confirmed; }

    // The subnegotiation that sends one COM-PORT-OPTION command with its value.
    static QByteArray comPortCommand(quint8 code, QByteArrayView value);

private:
    enum class State { Data, Command, Option, Sub, SubCommand };

    void onCommand(quint8 byte, Decoded& out);
    void negotiate(quint8 verb, quint8 option, Decoded& out);
    void subnegotiation();
    static bool weMay(quint8 option);
    static bool theyMay(quint8 option);

    State m_state = State::Data;
    quint8 m_verb = 0;
    bool m_afterCr = false;
    QByteArray m_sub;
    bool m_subTooLong = false;
    std::array<bool, 256> m_localOn{};
    std::array<bool, 256> m_localAsked{};
    std::array<bool, 256> m_remoteOn{};
    std::array<bool, 256> m_remoteAsked{};
    QByteArray m_heldLine;
    Confirmed m_confirmed;
};
