/*
 * Runs mosquitto_sub as a child process and turns its output lines into a list of messages a test
 * can query. The constructor blocks while it publishes probe messages with mosquitto_pub, and sets
 * m_subscribed once one of them comes back through the subscriber. Output is parsed only in
 * take(), which the constructor and the query methods call, so a message that has arrived shows up
 * at the next query.
 */
#include "MqttSubscriber.h"

#include "MosquittoBroker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

namespace {
const QString ProbeTopic = QStringLiteral("qvl-test-probe/%1");
}

MqttSubscriber::MqttSubscriber(MosquittoBroker& broker, const QString& filter)
{
    // Retained messages come at once; the probe tells when the subscription stands.
    const QString probe = ProbeTopic.arg(QUuid::createUuid().toString(QUuid::Id128));
    QStringList common{"-h", "127.0.0.1", "-p", QString::number(broker.port())};
    if (!broker.user().isEmpty())
        common << "-u" << broker.user() << "-P" << broker.password();
    // %j: one line per message, the payload quoted, the retained flag beside it.
    m_process.start(QStandardPaths::findExecutable("mosquitto_sub"),
                    common + QStringList{"-q", "1", "-t", filter, "-t", probe, "-F", "%j"});
    if (!m_process.waitForStarted(5000))
        return;
    // Subscribed once a message sent after the start comes back.
    const QDeadlineTimer deadline(10000);
    // The probe is published anew each round, since one sent before the broker has handled the
    // subscription is not delivered later. A round polls for up to 300 ms. After 10 seconds, or
    // when mosquitto_sub exits, the loop ends with subscribed() still false.
    while (!m_subscribed && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QProcess::execute(QStandardPaths::findExecutable("mosquitto_pub"),
                          common + QStringList{"-t", probe, "-m", "probe"});
        const QDeadlineTimer round(300);
        while (!round.hasExpired() && !m_subscribed) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process.waitForReadyRead(20);
            take();
            m_subscribed = m_probeSeen;
        }
    }
}

MqttSubscriber::~MqttSubscriber()
{
    m_process.kill();
    m_process.waitForFinished(3000);
}

void MqttSubscriber::take()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    // Only complete lines are parsed; the start of a line stays in m_pending until a later call
    // brings its newline.
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QJsonObject line = QJsonDocument::fromJson(m_pending.left(end)).object();
        m_pending.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        // Compares with the part before the slash, "qvl-test-probe", so probes stay out of
        // m_messages even when a filter such as "#" matches them too.
        if (line.value("topic").toString().startsWith(ProbeTopic.left(ProbeTopic.indexOf('/')))) {
            m_probeSeen = true;
            continue;
        }
        m_messages.append(Message{line.value("topic").toString(), line.value("payload").toString().toUtf8(),
                                  line.value("retain").toInt() != 0});
    }
}

bool MqttSubscriber::waitFor(const QString& topic, const QByteArray& payload, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        take();
        for (const Message& message : std::as_const(m_messages))
            if (message.topic == topic && (payload.isEmpty() || message.payload == payload))
                return true;
        // Checked after the search, so a message that arrived before the call is found even with
        // ms = 0.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running)
            return false;
        QTest::qWait(20);
    }
}

QList<MqttSubscriber::Message> MqttSubscriber::on(const QString& topic)
{
    take();
    QList<Message> found;
    for (const Message& message : std::as_const(m_messages))
        if (message.topic == topic)
            found.append(message);
    return found;
}

MqttSubscriber::Message MqttSubscriber::latest(const QString& topic)
{
    const QList<Message> found = on(topic);
    return found.isEmpty() ? Message{} : found.constLast();
}

const QList<MqttSubscriber::Message>& MqttSubscriber::messages()
{
    take();
    return m_messages;
}
