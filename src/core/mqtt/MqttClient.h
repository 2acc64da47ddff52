#pragma once

#include "MqttMessage.h"
#include "MqttSink.h"
#include "MqttOptions.h"
#include "ground/RetryBackoff.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

struct mosquitto;

// A client of one MQTT broker over libmosquitto, driven by the Qt event loop of
// its thread: it never waits for the network, so a dead broker cannot hold up
// a poll. Once started it keeps itself connected, trying again after 1 s,
// 2 s, 4 s ... up to a minute. Retained messages are held as the latest payload
// per topic and all sent again after every reconnect; nothing else is queued,
// so memory stays bounded however long the broker is away. Topics it subscribes
// to are subscribed again after every reconnect. Slots of its signals may
// publish or stop it, but delete it only with deleteLater().
class MqttClient : public QObject, public MqttSink
{
    Q_OBJECT
public:
    enum class State { Stopped, Connecting, Connected, Waiting, Stopping };

    static constexpr int FirstRetryMs = 1000;
    static constexpr int LastRetryMs = 60000;
    // A connection that has not been accepted by then is given up and tried again.
    static constexpr int ConnectTimeoutMs = 15000;
    // Topics held for resending; beyond them new topics are sent but not held.
    static constexpr int MaxHeldTopics = 4096;
    // Messages handed to the library and not yet acknowledged by the broker.
    static constexpr int MaxInFlight = 64;

    // Throws AppError when the options cannot work (a CA file that cannot be read).
    explicit MqttClient(MqttOptions options, QObject* parent = nullptr);
    ~MqttClient() override;

    // Starts connecting, and keeps connected until stop().
    void start();
    // Sends what waits, says "offline" on the availability topic and leaves once
    // the broker has acknowledged it all (5 s at most); stopped() follows, at once
    // when there was no connection.
    void stop();

    // Retained messages replace the one held for their topic and reach the broker
    // as soon as it can take them; a retained payload the broker already has is
    // not sent again. Other messages go out only while connected, else they are dropped.
    void publish(const QString& topic, const QByteArray& payload, bool retain = true);
    void publish(const QList<MqttMessage>& messages) override;
    // The held messages of these topics go out again, even where the broker has
    // them: for a subscriber that asks for them anew (Home Assistant restarted).
    void sendAgain(const QStringList& topics) override;
    // Messages on topics matching `filter` arrive as received(), from now on and
    // after every reconnect; the broker's retained ones first.
    void subscribe(const QString& filter);

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    const MqttBrokerAddress& broker() const { return m_options.broker; }
    int heldTopicCount() const { return int(m_held.size()); }
    // Messages the broker has acknowledged, and messages given up, since construction.
    quint64 acknowledgedCount() const { return m_acknowledgedTotal; }
    quint64 droppedCount() const { return m_dropped; }
    // How long the next wait before trying again is.
    int retryDelayMs() const { return m_retry.delayMs(); }

signals:
    void connected();
    // The connection ended or could not be made; said again for a failed attempt
    // only when the reason changes. The reason holds no secret.
    void disconnected(const QString& reason);
    // One line per event, for the status line or the journal; never a secret.
    void notice(const QString& line);
    // stop() has finished.
    void stopped();
    // A message on a subscribed topic.
    void received(const MqttMessage& message);

private:
    enum class SendResult { Sent, Refused, ConnectionDown };
    struct Held
    {
        QByteArray payload;
        bool sent = false; // the broker has it, as far as this connection knows
    };

    static void onConnectCallback(mosquitto*, void* self, int code);
    static void onDisconnectCallback(mosquitto*, void* self, int code);
    static void onPublishCallback(mosquitto*, void* self, int mid);
    static void onMessageCallback(mosquitto*, void* self, const struct mosquitto_message* message);
    static void onLogCallback(mosquitto*, void* self, int level, const char* text);

    void attempt();
    void connectTo(const QString& host);
    void readReady();
    void writeReady();
    void housekeeping();
    void attemptTimedOut();
    void afterLibraryCall(int rc);
    void handleEvents();
    void onAccepted();
    void finishStop();
    void flush();
    void subscribeAll();
    SendResult send(const QString& topic, const QByteArray& payload, bool retain);
    void watchSocket();
    void dropHandle();
    void failAttempt(const QString& reason);
    void scheduleRetry(const QString& reason);
    QString reasonText(int rc) const;
    void setState(State state) { m_state = state; }

    MqttOptions m_options;
    mosquitto* m_handle = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QTimer m_housekeeping;
    RetryBackoff m_retry{FirstRetryMs, LastRetryMs, this};
    QTimer m_attemptTimeout;
    State m_state = State::Stopped;
    int m_lookup = 0;        // which host lookup belongs to the current attempt
    QStringList m_addresses; // those of the broker's name not yet tried in this attempt

    QHash<QString, Held> m_held;
    QList<QString> m_order;  // held topics in the order they first came, for resending
    QList<QString> m_unsent; // held topics waiting for the broker, oldest first
    QStringList m_subscriptions;
    bool m_heldFullSaid = false;
    int m_inFlight = 0;
    quint64 m_acknowledgedTotal = 0;
    quint64 m_dropped = 0;

    // What the library's callbacks reported, handled once the library call returns.
    std::optional<int> m_connackCode;
    std::optional<int> m_disconnectCode;
    QString m_disconnectReason;
    int m_acknowledged = 0;
    // At most one a library read: that reads one packet.
    QList<MqttMessage> m_received;
    QString m_libraryError;
    bool m_handling = false;
    bool m_writesPaused = false;
    bool m_leaving = false; // the disconnect is on its way

    QString m_lastFailure; // said once until something changes
};
