/*
 * Keeps a connection to an MQTT broker going from the Qt event loop, driving libmosquitto with
 * socket notifiers and a housekeeping timer. The library's callbacks only store what happened;
 * handleEvents works through it afterwards and decides whether to accept, deliver, send, retry or
 * stop. Retained payloads are held by topic, go out through a limited in-flight window and are
 * sent again after a reconnect, while other messages are dropped when they cannot go at once. When
 * an address fails the next resolved one is tried, and after the last the backoff sets the pause
 * before a new attempt.
 */
#include "MqttClient.h"

#include "ground/AppError.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace {

// The library must be initialised before other calls into it; the static local does that once,
// however many clients there are.
void initialiseLibrary()
{
    static const bool initialised = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)initialised;
}

const QByteArray Online = "online";
const QByteArray Offline = "offline";
constexpr int QualityOfService = 1; // acknowledged, so that in-flight counting means something
constexpr int HousekeepingMs = 1000;
constexpr int StopTimeoutMs = 5000;
constexpr int HandshakeWritePauseMs = 10;

QString refusalText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("the broker refused the connection: it does not speak MQTT 3.1.1");
    case 2:
        return QStringLiteral("the broker refused the client id");
    case 3:
        return QStringLiteral("the broker is unavailable");
    case 4:
        return QStringLiteral("the broker refused the user name or password");
    case 5:
        return QStringLiteral("the broker refused the connection: not authorised");
    default:
        return QString::fromUtf8(mosquitto_connack_string(code));
    }
}

} // namespace

MqttClient::MqttClient(MqttOptions options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    initialiseLibrary();
    if (m_options.broker.tls && !m_options.caFile.isEmpty() && !QFileInfo(m_options.caFile).isReadable())
        throw AppError(QStringLiteral("Cannot read the MQTT CA file %1").arg(m_options.caFile));
    // In MQTT 0 would switch keep-alive off and a dead connection could go unnoticed, so it is
    // refused with the other small values.
    if (m_options.keepAliveSeconds < 5)
        throw AppError(QStringLiteral("The MQTT keep-alive time must be at least 5 s"));
    m_housekeeping.setInterval(HousekeepingMs);
    connect(&m_housekeeping, &QTimer::timeout, this, &MqttClient::housekeeping);
    connect(&m_retry, &RetryBackoff::due, this, &MqttClient::attempt);
    // One timer serves two deadlines, the connection attempt and the stop; attemptTimedOut tells
    // them apart by the state.
    m_attemptTimeout.setSingleShot(true);
    connect(&m_attemptTimeout, &QTimer::timeout, this, &MqttClient::attemptTimedOut);
}

MqttClient::~MqttClient()
{
    // Without a clean leave the broker publishes the last will: "offline" is right either way.
    dropHandle();
}

void MqttClient::start()
{
    if (m_state != State::Stopped)
        return;
    m_retry.reset();
    m_lastFailure.clear();
    attempt();
}

// When connected, the leave waits for the broker's acknowledgements, and stopped() comes from
// finishStop once the connection has ended or StopTimeoutMs has passed. While connecting or
// waiting nothing is in flight, so stopped() is emitted before this returns. Held topics are kept,
// and a later start sends them again.
void MqttClient::stop()
{
    switch (m_state) {
    case State::Stopped:
    case State::Stopping:
        return;
    case State::Connected: {
        // The state changes first, so that handleEvents no longer flushes and a lost connection
        // ends in finishStop instead of a retry.
        setState(State::Stopping);
        m_attemptTimeout.start(StopTimeoutMs);
        // What waits goes out before the leave, beyond the in-flight limit: the
        // library writes it all ahead of the disconnect.
        while (!m_unsent.isEmpty() && !m_disconnectCode) {
            auto held = m_held.find(m_unsent.takeFirst());
            if (held != m_held.end() && !held->sent &&
                send(held.key(), held->payload, true) == SendResult::Sent)
                held->sent = true;
        }
        if (!m_options.availabilityTopic.isEmpty())
            send(m_options.availabilityTopic, Offline, true);
        handleEvents(); // leaves once the broker has acknowledged all of it
        return;
    }
    case State::Connecting:
    case State::Waiting:
        setState(State::Stopping);
        finishStop();
        return;
    }
}

void MqttClient::finishStop()
{
    dropHandle();
    m_retry.cancel();
    setState(State::Stopped);
    emit notice(QStringLiteral("MQTT disconnected from %1").arg(m_options.broker.url()));
    emit stopped();
}

// A message that is not retained goes out now or counts as dropped. For a retained one only the
// newest payload per topic is kept: "1", "2" and "3" published while offline queue the topic once,
// and only "3" is sent.
void MqttClient::publish(const QString& topic, const QByteArray& payload, bool retain)
{
    if (!retain) {
        if (m_state == State::Connected && m_inFlight < MaxInFlight)
            send(topic, payload, false);
        else
            ++m_dropped;
        handleEvents();
        return;
    }
    auto held = m_held.find(topic);
    if (held != m_held.end()) {
        // The same payload is already sent or still queued; sendAgain is the way to repeat it.
        if (held->payload == payload)
            return;
        held->payload = payload;
        // A topic not yet sent is still in m_unsent, so only one that has gone out needs queueing
        // again.
        if (held->sent) {
            held->sent = false;
            m_unsent.append(topic);
        }
    } else if (m_held.size() < MaxHeldTopics) {
        m_held.insert(topic, Held{payload, false});
        m_order.append(topic);
        m_unsent.append(topic);
    } else {
        if (!m_heldFullSaid)
            emit notice(QStringLiteral("MQTT holds %1 topics already: %2 and later new topics are not "
                                       "kept for sending again after a reconnect")
                            .arg(MaxHeldTopics)
                            .arg(topic));
        m_heldFullSaid = true;
        if (m_state == State::Connected && m_inFlight < MaxInFlight)
            send(topic, payload, true);
        else
            ++m_dropped;
    }
    handleEvents();
}

void MqttClient::publish(const QList<MqttMessage>& messages)
{
    for (const MqttMessage& message : messages)
        publish(message.topic, message.payload, message.retain);
}

// Repeats topics with the payload held now; those not held, or still waiting to go out, are
// skipped.
void MqttClient::sendAgain(const QStringList& topics)
{
    for (const QString& topic : topics) {
        auto held = m_held.find(topic);
        if (held == m_held.end() || !held->sent)
            continue;
        held->sent = false;
        m_unsent.append(topic);
    }
    handleEvents();
}

void MqttClient::subscribe(const QString& filter)
{
    if (m_subscriptions.contains(filter))
        return;
    // Remembered whatever the state: sessions are clean, so the broker forgets the filters with
    // each connection and subscribeAll has to ask for them again.
    m_subscriptions.append(filter);
    if (m_state == State::Connected && m_handle) {
        const int rc = mosquitto_subscribe(m_handle, nullptr, filter.toUtf8().constData(), QualityOfService);
        if (rc != MOSQ_ERR_SUCCESS)
            emit notice(QStringLiteral("MQTT cannot subscribe to %1: %2").arg(filter, reasonText(rc)));
    }
    handleEvents();
}

void MqttClient::subscribeAll()
{
    for (const QString& filter : std::as_const(m_subscriptions)) {
        const int rc = mosquitto_subscribe(m_handle, nullptr, filter.toUtf8().constData(), QualityOfService);
        if (rc != MOSQ_ERR_SUCCESS) {
            emit notice(QStringLiteral("MQTT cannot subscribe to %1: %2").arg(filter, reasonText(rc)));
            return;
        }
    }
}

// Starts an attempt under a deadline that covers the lookup, the connect and the broker's answer.
// No handle may exist here: start calls it when stopped, and scheduleRetry drops the old handle
// before the backoff comes due.
void MqttClient::attempt()
{
    m_retry.cancel();
    setState(State::Connecting);
    m_libraryError.clear();
    m_attemptTimeout.start(ConnectTimeoutMs);
    const QString& host = m_options.broker.host;
    m_addresses.clear();
    if (!QHostAddress(host).isNull()) {
        connectTo(host);
        return;
    }
    // The library would look the name up while the caller waits; Qt does it aside.
    const int lookup = ++m_lookup;
    QHostInfo::lookupHost(host, this, [this, lookup](const QHostInfo& info) {
        // The answer may come after a timeout or a stop. dropHandle has raised m_lookup by then,
        // so a late answer cannot open a second connection beside a newer attempt.
        if (lookup != m_lookup || m_state != State::Connecting)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            scheduleRetry(QStringLiteral("cannot find the host: %1").arg(info.errorString()));
            return;
        }
        // TLS checks the certificate against the name, so it must connect by name;
        // the resolver has just answered for it.
        if (m_options.broker.tls) {
            connectTo(m_options.broker.host);
            return;
        }
        for (const QHostAddress& address : info.addresses())
            m_addresses.append(address.toString());
        connectTo(m_addresses.takeFirst());
    });
}

// Builds a fresh handle for one address. Credentials, will and TLS must be set before the connect;
// the first error in rc skips the steps after it and ends in failAttempt.
void MqttClient::connectTo(const QString& host)
{
    const QByteArray clientId = m_options.clientId.toUtf8();
    // Without a client id the library makes one up, which it allows only with a clean session.
    m_handle = mosquitto_new(clientId.isEmpty() ? nullptr : clientId.constData(), true, this);
    if (!m_handle) {
        scheduleRetry(QStringLiteral("out of memory"));
        return;
    }
    mosquitto_int_option(m_handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // The window is ours (MaxInFlight); the library writes whatever it is given at once.
    mosquitto_int_option(m_handle, MOSQ_OPT_SEND_MAXIMUM, 0);
    mosquitto_connect_callback_set(m_handle, &MqttClient::onConnectCallback);
    mosquitto_disconnect_callback_set(m_handle, &MqttClient::onDisconnectCallback);
    mosquitto_publish_callback_set(m_handle, &MqttClient::onPublishCallback);
    mosquitto_message_callback_set(m_handle, &MqttClient::onMessageCallback);
    mosquitto_log_callback_set(m_handle, &MqttClient::onLogCallback);
    int rc = MOSQ_ERR_SUCCESS;
    if (!m_options.user.isEmpty())
        rc = mosquitto_username_pw_set(m_handle, m_options.user.toUtf8().constData(),
                                       m_options.password.isEmpty() ? nullptr
                                                                    : m_options.password.constData());
    if (rc == MOSQ_ERR_SUCCESS && !m_options.availabilityTopic.isEmpty())
        rc = mosquitto_will_set(m_handle, m_options.availabilityTopic.toUtf8().constData(),
                                int(Offline.size()), Offline.constData(), QualityOfService, true);
    if (rc == MOSQ_ERR_SUCCESS && m_options.broker.tls) {
        if (m_options.caFile.isEmpty())
            rc = mosquitto_int_option(m_handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(m_handle, QFile::encodeName(m_options.caFile).constData(), nullptr,
                                   nullptr, nullptr, nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS) {
        // Success here means only that the connect is under way; the broker's verdict arrives
        // later through onConnectCallback.
        rc = mosquitto_connect_async(m_handle, host.toUtf8().constData(), m_options.broker.port,
                                     m_options.keepAliveSeconds);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        failAttempt(reasonText(rc));
        return;
    }
    m_housekeeping.start();
    handleEvents();
}

void MqttClient::readReady()
{
    if (m_handle)
        afterLibraryCall(mosquitto_loop_read(m_handle, 1));
}

void MqttClient::writeReady()
{
    if (!m_handle)
        return;
    if (m_options.broker.tls && m_state == State::Connecting) {
        // The TLS handshake moves on in the read call, whichever way the socket is ready.
        // Until it is done the library keeps asking to write even while it waits for
        // the broker's answer, so writing is looked at again only after a pause.
        m_writesPaused = true;
        QTimer::singleShot(HandshakeWritePauseMs, this, [this] {
            m_writesPaused = false;
            watchSocket();
        });
        // Handling the outcome can drop the handle, hence the second check before the write.
        afterLibraryCall(mosquitto_loop_read(m_handle, 1));
        if (!m_handle)
            return;
    }
    afterLibraryCall(mosquitto_loop_write(m_handle, 1));
}

// Sends the keep-alive pings and notices a silent broker, which socket activity alone would not do
// on an idle connection.
void MqttClient::housekeeping()
{
    if (m_handle)
        afterLibraryCall(mosquitto_loop_misc(m_handle));
}

void MqttClient::attemptTimedOut()
{
    if (m_state == State::Stopping)
        finishStop();
    else if (m_state == State::Connecting)
        failAttempt(QStringLiteral("no answer from the broker within %1 s").arg(ConnectTimeoutMs / 1000));
}

// The first reason wins: a callback inside the call may have stored one already, taken while errno
// was fresh. The test is for a stored code, not for a nonzero one, since a clean disconnect stores
// 0.
void MqttClient::afterLibraryCall(int rc)
{
    if (rc != MOSQ_ERR_SUCCESS && !m_disconnectCode) {
        m_disconnectReason = reasonText(rc);
        m_disconnectCode = rc;
    }
    handleEvents();
}

// Handles one event per turn and then looks from the top again, so the order of the branches is
// their priority. Acknowledgements free the window first, messages already received are delivered
// before a disconnect ends the connected state, and a disconnect is dealt with before more is
// sent.
void MqttClient::handleEvents()
{
    // Slots of the signals below may publish or stop; their events wait for this loop.
    if (m_handling)
        return;
    m_handling = true;
    for (;;) {
        if (m_acknowledged > 0) {
            m_inFlight = qMax(0, m_inFlight - m_acknowledged);
            m_acknowledgedTotal += quint64(m_acknowledged);
            m_acknowledged = 0;
        } else if (!m_received.isEmpty()) {
            const MqttMessage message = m_received.takeFirst();
            if (m_state == State::Connected)
                emit received(message);
        } else if (m_connackCode) {
            const int code = *m_connackCode;
            m_connackCode.reset();
            if (m_state != State::Connecting)
                continue;
            // A refusal goes straight to waiting, without trying further addresses. Dropping the
            // handle also discards a disconnect stored alongside it, so the refusal stays the
            // reported reason.
            if (code == 0)
                onAccepted();
            else
                scheduleRetry(refusalText(code));
        } else if (m_disconnectCode) {
            m_disconnectCode.reset();
            if (m_state == State::Stopping)
                finishStop();
            else if (m_state == State::Connecting)
                failAttempt(m_disconnectReason);
            else if (m_state == State::Connected)
                scheduleRetry(m_disconnectReason);
        } else if (m_state == State::Connected && !m_unsent.isEmpty() && m_inFlight < MaxInFlight) {
            flush();
        } else if (m_state == State::Stopping && m_handle && m_inFlight == 0 && !m_leaving) {
            // Not before: acknowledgements still on their way when the socket closes
            // make it reset, and the broker drops what it has not read yet.
            m_leaving = true;
            const int rc = mosquitto_disconnect(m_handle);
            if (rc != MOSQ_ERR_SUCCESS && !m_disconnectCode) {
                m_disconnectReason = reasonText(rc);
                m_disconnectCode = rc;
            }
        } else {
            break;
        }
    }
    m_handling = false;
    watchSocket();
}

void MqttClient::onAccepted()
{
    m_attemptTimeout.stop();
    setState(State::Connected);
    m_retry.reset();
    m_lastFailure.clear();
    if (!m_options.availabilityTopic.isEmpty())
        send(m_options.availabilityTopic, Online, true);
    // The broker may have lost what it had (a restart without persistence): all of it again.
    for (Held& held : m_held)
        held.sent = false;
    // m_order has each held topic once, in the order first published, so this also clears
    // leftovers and repeats from the queue.
    m_unsent = m_order;
    subscribeAll();
    emit notice(QStringLiteral("MQTT connected to %1").arg(m_options.broker.url()));
    emit connected();
}

// Fills the window from the front of the queue; handleEvents calls it again as acknowledgements
// make room.
void MqttClient::flush()
{
    while (m_state == State::Connected && m_inFlight < MaxInFlight && !m_unsent.isEmpty() &&
           !m_disconnectCode) {
        const QString topic = m_unsent.takeFirst();
        auto held = m_held.find(topic);
        if (held == m_held.end() || held->sent)
            continue;
        switch (send(topic, held->payload, true)) {
        case SendResult::Sent:
            held->sent = true;
            break;
        case SendResult::Refused:
            // The message itself was refused, so it is forgotten; kept, it would be refused again
            // after each reconnect.
            m_held.erase(held);
            m_order.removeOne(topic);
            break;
        case SendResult::ConnectionDown:
            // Back to the front to keep the order; send has stored the disconnect code that
            // handleEvents acts on next.
            m_unsent.prepend(topic);
            return;
        }
    }
}

// Needs a handle. Sent means the library has taken the message, not that the broker has it; the
// in-flight count falls only when the acknowledgement is handled. Errors split into those of the
// message, which leave the connection up, and all others, which are stored as a disconnect.
MqttClient::SendResult MqttClient::send(const QString& topic, const QByteArray& payload, bool retain)
{
    const int rc = mosquitto_publish(m_handle, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                     payload.constData(), QualityOfService, retain);
    switch (rc) {
    case MOSQ_ERR_SUCCESS:
        ++m_inFlight;
        return SendResult::Sent;
    case MOSQ_ERR_INVAL:
    case MOSQ_ERR_PAYLOAD_SIZE:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_OVERSIZE_PACKET:
        ++m_dropped;
        emit notice(QStringLiteral("MQTT message to %1 not sent: %2").arg(topic, reasonText(rc)));
        return SendResult::Refused;
    default:
        if (!m_disconnectCode) {
            m_disconnectReason = reasonText(rc);
            m_disconnectCode = rc;
        }
        return SendResult::ConnectionDown;
    }
}

void MqttClient::watchSocket()
{
    const int socket = m_handle ? mosquitto_socket(m_handle) : -1;
    if (socket < 0) {
        m_readNotifier.reset();
        m_writeNotifier.reset();
        return;
    }
    // The library opens a new socket for each connection, and a notifier is bound to one socket
    // for life, so both are replaced together.
    if (!m_readNotifier || m_readNotifier->socket() != socket) {
        m_writeNotifier.reset();
        m_readNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &MqttClient::readReady);
        m_writeNotifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
        connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &MqttClient::writeReady);
    }
    // A socket is writable nearly all the time; left enabled with nothing to write, the notifier
    // would keep the event loop spinning.
    m_writeNotifier->setEnabled(mosquitto_want_write(m_handle) && !m_writesPaused);
}

// Clears what belongs to one connection, while held topics, subscriptions and untried addresses
// stay. m_disconnectReason is left alone too, because handleEvents passes it by reference to
// functions that call this before they use it.
void MqttClient::dropHandle()
{
    // The notifiers go before the socket they watch.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    m_housekeeping.stop();
    m_attemptTimeout.stop();
    ++m_lookup;
    if (m_handle) {
        mosquitto_destroy(m_handle);
        m_handle = nullptr;
    }
    m_connackCode.reset();
    m_disconnectCode.reset();
    m_acknowledged = 0;
    m_received.clear();
    // What was in flight is gone with the handle; onAccepted queues the retained topics again.
    m_inFlight = 0;
    m_leaving = false;
}

void MqttClient::failAttempt(const QString& reason)
{
    // A name may stand for several addresses (IPv6 and IPv4): each is tried before waiting.
    if (m_addresses.isEmpty()) {
        scheduleRetry(reason);
        return;
    }
    dropHandle();
    // dropHandle has stopped the timer, so each address gets the full ConnectTimeoutMs.
    m_attemptTimeout.start(ConnectTimeoutMs);
    connectTo(m_addresses.takeFirst());
}

void MqttClient::scheduleRetry(const QString& reason)
{
    // Read before the state changes, since it decides the wording and whether a repeated reason
    // may be passed over.
    const bool wasConnected = m_state == State::Connected;
    dropHandle();
    setState(State::Waiting);
    const int delayMs = m_retry.schedule();
    // A broker away for hours gives one line, not one a minute.
    if (!wasConnected && reason == m_lastFailure)
        return;
    // Emptied after a loss, so that the first failed attempt to reconnect is reported even if its
    // reason is the same.
    m_lastFailure = wasConnected ? QString() : reason;
    const QString url = m_options.broker.url();
    emit notice(wasConnected ? QStringLiteral("MQTT connection to %1 lost: %2; trying again in %3 s")
                                   .arg(url, reason)
                                   .arg(delayMs / 1000)
                             : QStringLiteral("MQTT cannot connect to %1: %2; trying again in %3 s")
                                   .arg(url, reason)
                                   .arg(delayMs / 1000));
    emit disconnected(reason);
}

// To be called straight after the failing library call, because another call in between may change
// errno.
QString MqttClient::reasonText(int rc) const
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return QString::fromLocal8Bit(std::strerror(errno));
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("the broker closed the connection");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("no answer from the broker within the keep-alive time");
    case MOSQ_ERR_TLS:
        return m_libraryError.isEmpty() ? QStringLiteral("TLS error")
                                        : QStringLiteral("TLS error: %1").arg(m_libraryError);
    default: {
        QString text = QString::fromUtf8(mosquitto_strerror(rc));
        if (text.endsWith('.'))
            text.chop(1);
        return text;
    }
    }
}

// Callbacks run inside a library call, so this one only notes the code: acting on it here could
// destroy the handle while the library still uses it.
void MqttClient::onConnectCallback(mosquitto*, void* self, int code)
{
    static_cast<MqttClient*>(self)->m_connackCode = code;
}

void MqttClient::onDisconnectCallback(mosquitto*, void* self, int code)
{
    auto* client = static_cast<MqttClient*>(self);
    if (client->m_disconnectCode)
        return;
    // errno belongs to this moment.
    client->m_disconnectReason = client->reasonText(code);
    client->m_disconnectCode = code;
}

// At QualityOfService 1 the library calls this when the broker has acknowledged a message, not
// when it is written.
void MqttClient::onPublishCallback(mosquitto*, void* self, int)
{
    ++static_cast<MqttClient*>(self)->m_acknowledged;
}

// The library frees the message after the callback, so topic and payload are copied. A null
// payload becomes an empty array.
void MqttClient::onMessageCallback(mosquitto*, void* self, const struct mosquitto_message* message)
{
    if (!message || !message->topic)
        return;
    auto* client = static_cast<MqttClient*>(self);
    client->m_received.append(MqttMessage{
        QString::fromUtf8(message->topic),
        QByteArray(static_cast<const char*>(message->payload), message->payload ? message->payloadlen : 0),
        message->retain});
}

// reasonText adds the stored text to a TLS failure, and attempt clears it so that an older error
// is not blamed.
void MqttClient::onLogCallback(mosquitto*, void* self, int level, const char* text)
{
    // Only errors: they name what went wrong with TLS, and never carry a password.
    if (level == MOSQ_LOG_ERR && text)
        static_cast<MqttClient*>(self)->m_libraryError = QString::fromUtf8(text).trimmed();
}
