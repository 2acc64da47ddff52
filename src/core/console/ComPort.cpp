/*
 * Runs a line over one of three devices behind m_io: the serial port, a network line or a device
 * given from outside. open() picks the device, applies what it can take and then emits opened();
 * incoming bytes pass from onReadyRead() through bytesArrived() to a handler that calls
 * readText(). A queued write ends in finishSending() when the last byte is taken, the write fails
 * or the time-out passes, unless close() cuts it short. A lost device goes through close() first,
 * so closed() comes before deviceLost().
 */
#include "ComPort.h"

#include "SerialErrorText.h"
#include "ground/AppError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QSerialPort::StopBits toQt(StopBits bits)
{
    switch (bits) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

QSerialPort::Parity toQt(Parity parity)
{
    switch (parity) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::FlowControl flowControlOf(const ComPortSettings& s)
{
    switch (s.lineFlow()) {
    case LineFlow::Hardware:
        return QSerialPort::HardwareControl;
    case LineFlow::Software:
        return QSerialPort::SoftwareControl;
    case LineFlow::None:
        break;
    }
    return QSerialPort::NoFlowControl;
}
} // namespace

ComPort::ComPort(QObject* parent) : QObject(parent)
{
    m_pinTimer.setInterval(200);
    m_writeTimeout.setSingleShot(true);
    connect(&m_pinTimer, &QTimer::timeout, this, &ComPort::pollLineSignals);
    connect(&m_writeTimeout, &QTimer::timeout, this, &ComPort::onWriteTimeout);
    connect(&m_port, &QSerialPort::readyRead, this, &ComPort::onReadyRead);
    connect(&m_port, &QSerialPort::bytesWritten, this, &ComPort::onBytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &ComPort::onError);
}

// Builds on the first constructor for the timers. m_given stays set, which makes open() skip the
// port name and setSettings() stop after storing. The destructor neither closes nor deletes the
// device.
ComPort::ComPort(QIODevice* device, QObject* parent) : ComPort(parent)
{
    m_given = device;
    m_io = device;
    connect(device, &QIODevice::readyRead, this, &ComPort::onReadyRead);
    connect(device, &QIODevice::bytesWritten, this, &ComPort::onBytesWritten);
}

ComPort::~ComPort()
{
    // Cut off first, since closing can emit signals whose slots would run on a half-destroyed
    // object.
    m_port.disconnect(this);
    if (m_network) {
        m_network->disconnect(this);
        m_network->onLost(nullptr);
    }
    if (m_port.isOpen())
        m_port.close();
}

void ComPort::setSettings(const ComPortSettings& settings)
{
    const QString oldPort = m_settings.port;
    m_settings = settings;
    m_settings.outputSize -= m_settings.outputSize % 2 != 0 ? 1 : 0;
    m_settings.inputSize -= m_settings.inputSize % 2 != 0 ? 1 : 0;
    if (!connected() || m_io == m_given)
        return;
    // The new name is already stored, so open() goes to the new port. If it throws, the old port
    // is closed and the settings keep the new name.
    if (m_settings.port != oldPort) {
        close();
        open();
        return;
    }
    if (isNetwork()) {
        m_network->setLine(m_settings);
        return;
    }
    applyLineSettings();
    applyModemLines();
}

int ComPort::systemErrorCode(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ENOENT;
    case QSerialPort::PermissionError:
        return EACCES;
    case QSerialPort::OpenError:
        return EBUSY;
    default:
        // errno may be 0 when Qt found the error itself; EIO is used then, so a failure never
        // carries code 0.
        return errno != 0 ? errno : EIO;
    }
}

int ComPort::openErrorCode(QSerialPort::SerialPortError error, const QString& path)
{
    if (error != QSerialPort::PermissionError)
        return systemErrorCode(error);
    // Qt reports both a refused open and a port locked by another program as a
    // permission error; the effective rights tell them apart.
    const QByteArray name = QFile::encodeName(path);
    return faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) == 0 ? EBUSY : EACCES;
}

void ComPort::open()
{
    if (m_io->isOpen())
        return;
    if (m_given) {
        if (!m_io->open(QIODevice::ReadWrite))
            throw AppError(QStringLiteral("Unable to open com port (Error: %1)").arg(EIO));
        emit opened();
        return;
    }
    if (NetworkPortAddress::isNetworkName(m_settings.port)) {
        const NetworkPortAddress address = NetworkPortAddress::parse(m_settings.port);
        if (!m_network) {
            // Made at the first network console: a serial console never needs it.
            m_network = NetworkLine::make();
            connect(m_network.get(), &QIODevice::readyRead, this, &ComPort::onReadyRead);
            connect(m_network.get(), &QIODevice::bytesWritten, this, &ComPort::onBytesWritten);
            m_network->onLost([this](const QString& reason) { onNetworkLost(reason); });
        }
        m_io = m_network.get();
        const QString failure = m_network->connectTo(address, m_settings, m_settings.port);
        if (!failure.isEmpty())
            throw AppError(failure);
        m_pinsSupported = false;
        m_cts = m_dsr = m_dcd = m_ri = false;
        emit opened();
        return;
    }
    m_io = &m_port;
    m_port.setPortName(m_settings.port);
    // Cleared so that systemErrorCode() cannot pick up a number left by an earlier call.
    errno = 0;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const int code = openErrorCode(m_port.error(), m_settings.port);
        m_port.clearError();
        throw AppError(openErrorText(code, m_settings.port));
    }
    // A refused setting closes the port again before the error goes on, so a failed open leaves
    // connected() false and emits no opened().
    try {
        applyLineSettings();
    } catch (...) {
        m_port.close();
        throw;
    }
    applyModemLines();
    m_pinsSupported = true;
    // All four start as down, so the first poll reports lines that are already up, before
    // opened(). That poll also clears m_pinsSupported when the device cannot report them, and the
    // timer then stays off.
    m_cts = m_dsr = m_dcd = m_ri = false;
    pollLineSignals();
    if (m_pinsSupported)
        m_pinTimer.start();
    emit opened();
}

void ComPort::applyLineSettings()
{
    // The chain stops at the first setting refused, so the error read below belongs to that one.
    // Data bits are held to 5 to 8: a stored 9 is set as 8.
    const bool ok = m_port.setBaudRate(m_settings.effectiveBaudRate()) &&
                    m_port.setDataBits(QSerialPort::DataBits(std::clamp(m_settings.dataBits, 5, 8))) &&
                    m_port.setParity(toQt(m_settings.parity)) &&
                    m_port.setStopBits(toQt(m_settings.stopBits)) &&
                    m_port.setFlowControl(flowControlOf(m_settings));
    if (!ok) {
        const int code = systemErrorCode(m_port.error());
        m_port.clearError();
        throw AppError(QStringLiteral("SetCommState function failed (Error: %1)").arg(code));
    }
}

bool ComPort::canSetLineSpeed() const
{
    if (!connected() || m_io == m_given)
        return false;
    return isSerial() || !NetworkPortAddress::isRawBridgeName(m_settings.port);
}

void ComPort::setLineSpeed(int baud)
{
    if (!canSetLineSpeed())
        throw AppError(QStringLiteral("The speed of %1 cannot be set").arg(m_settings.port));
    const int speed = baud > 0 ? baud : m_settings.effectiveBaudRate();
    if (isNetwork()) {
        // Changed in a copy: m_settings keeps its own speed, which a later call with 0 brings
        // back.
        ComPortSettings line = m_settings;
        line.baudRate = speed;
        m_network->setLine(line);
        return;
    }
    if (!m_port.setBaudRate(speed)) {
        const int code = systemErrorCode(m_port.error());
        m_port.clearError();
        throw AppError(QStringLiteral("SetCommState function failed (Error: %1)").arg(code));
    }
}

void ComPort::applyModemLines()
{
    // A pseudo terminal has no modem lines; failing here is no reason to fail the open.
    m_port.setDataTerminalReady(m_settings.controlDtr != DtrControl::Disable);
    // With hardware flow control the driver moves RTS itself and Qt refuses to set it. Otherwise
    // only Enable raises it; Handshake and Toggle leave it low like Disable.
    if (m_port.flowControl() != QSerialPort::HardwareControl)
        m_port.setRequestToSend(m_settings.controlRts == RtsControl::Enable);
    m_port.clearError();
}

void ComPort::close()
{
    if (!m_io->isOpen())
        return;
    m_writeTimeout.stop();
    m_sending = false;
    if (!isSerial()) {
        m_io->close();
        emit transmitting(false);
        emit receiving(false);
        emit closed();
        return;
    }
    m_pinTimer.stop();
    m_pacing.stop();
    // Discarding the buffers of a vanished device reports errors of its own.
    m_closing = true;
    // onError() ignores everything while m_closing is set; without that, an error raised here
    // could call close() again and report a lost device.
    m_port.clear();
    m_port.close();
    m_port.clearError();
    m_closing = false;
    m_cts = m_dsr = m_dcd = m_ri = false;
    emit lineSignalsChanged(false, false, false);
    emit transmitting(false);
    emit receiving(false);
    emit closed();
}

void ComPort::writeText(const QString& text)
{
    if (!m_io->isOpen())
        throw AppError(QStringLiteral("Port Not Open"));
    QByteArray bytes(text.size(), Qt::Uninitialized);
    // Characters above U+00FF lose their high byte: U+0141 goes out as 0x41, an "A".
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(text[i].unicode() & 0xFF);
    // Armed before writing: a line that takes everything at once ends the
    // write inside this call.
    const QDeadlineTimer deadline(m_settings.writeTimeoutMs(bytes.size()));
    // The later of the two ends counts: with 5 s still to run, a write allowed 2 s leaves the
    // timer alone, while one allowed 8 s restarts it.
    if (!m_writeTimeout.isActive() || m_writeDeadline < deadline) {
        m_writeDeadline = deadline;
        m_writeTimeout.start(int(std::max<qint64>(0, deadline.remainingTime())));
    }
    // Set before the write, because onBytesWritten() may run inside write() or flush() and does
    // nothing while m_sending is false.
    m_sending = true;
    emit transmitting(true);
    if (m_io->write(bytes) < 0) {
        finishSending();
        throw AppError(serialErrorText(QSerialPort::WriteError));
    }
    // What the driver takes now goes at once, the rest while the event loop runs.
    if (isSerial())
        m_port.flush();
    // Covers a line that took everything without a signal still to come; if the sending has
    // already ended, this does nothing.
    onBytesWritten();
}

void ComPort::onBytesWritten()
{
    if (m_sending && bytesToWrite() == 0)
        finishSending();
}

void ComPort::onWriteTimeout()
{
    if (!m_sending)
        return;
    // Held up by flow control past the time-out: the rest is dropped silently.
    if (isSerial() && m_port.isOpen()) {
        m_port.clear(QSerialPort::Output);
        if (m_port.error() == QSerialPort::TimeoutError)
            m_port.clearError();
    } else if (isNetwork()) {
        m_network->discardOutput();
    }
    // Dropping the output may already have ended the sending through onBytesWritten(); the second
    // check keeps transmitting(false) from going out twice.
    if (m_sending)
        finishSending();
}

void ComPort::finishSending()
{
    m_writeTimeout.stop();
    m_sending = false;
    emit transmitting(false);
}

QString ComPort::readText(qint64 count)
{
    QByteArray bytes = m_io->read(std::max<qint64>(count, 0));
    // Counted before NULs are dropped: a handler that read only NULs still made progress, and
    // onReadyRead() goes on instead of stopping.
    m_bytesRead += bytes.size();
    if (m_settings.discardNull)
        bytes.replace('\0', QByteArray());
    if (m_io->bytesAvailable() == 0)
        emit receiving(false);
    return QString::fromLatin1(bytes);
}

void ComPort::onReadyRead()
{
    emit receiving(true);
    if (m_inHandler)
        return; // the running handler picks these bytes up when it returns
    m_inHandler = true;
    // Bytes left over are offered again: if 30 wait and the handler reads 10, the next round
    // announces 20. The open check ends the loop when the handler closes the port.
    while (m_io->isOpen()) {
        const qint64 waiting = m_io->bytesAvailable();
        if (waiting <= 0)
            break;
        const qint64 readBefore = m_bytesRead;
        emit bytesArrived(waiting);
        if (m_bytesRead == readBefore)
            break; // the handler read nothing; wait for the next event rather than spin
    }
    m_inHandler = false;
    if (isSerial())
        m_pacing.rest();
}

void ComPort::onError(QSerialPort::SerialPortError error)
{
    if (m_closing || !isDeviceLost(error) || !m_port.isOpen())
        return;
    // Linux keeps reporting a vanished device in a tight loop until the port is closed.
    const QString reason = serialErrorText(error);
    close();
    emit deviceLost(reason);
}

void ComPort::onNetworkLost(const QString& reason)
{
    if (m_closing || !isNetwork() || !m_network->isOpen())
        return;
    close();
    emit deviceLost(reason);
}

void ComPort::pollLineSignals()
{
    if (!m_port.isOpen() || !m_pinsSupported)
        return;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    // A failed read of the pins ends polling until the next open() and leaves the last states as
    // they are.
    if (m_port.error() != QSerialPort::NoError) {
        m_port.clearError();
        m_pinsSupported = false;
        m_pinTimer.stop();
        return;
    }
    const bool cts = pins.testFlag(QSerialPort::ClearToSendSignal);
    const bool dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
    const bool dcd = pins.testFlag(QSerialPort::DataCarrierDetectSignal);
    const bool ri = pins.testFlag(QSerialPort::RingIndicatorSignal);
    if (cts != m_cts || dsr != m_dsr || dcd != m_dcd) {
        m_cts = cts;
        m_dsr = dsr;
        m_dcd = dcd;
        emit lineSignalsChanged(cts, dsr, dcd);
    }
    // Only the change from down to up rings, so a line held up over several 200 ms polls rings
    // once.
    if (ri && !m_ri)
        emit ring();
    m_ri = ri;
}
