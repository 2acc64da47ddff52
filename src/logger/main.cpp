// qvl-battery-logger: polls a battery console without a window, stores its
// readings and publishes them to an MQTT broker.

#include "ground/LocalTimeZone.h"
#include "core/program/CommandLine.h"
#include "core/program/LoggerOptions.h"
#include "EventLog.h"
#include "LoggerService.h"
#include "OncePoll.h"
#include "ReadingDatabase.h"
#include "SignalWatcher.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace {
// Copied into a plain map, so that the options are parsed from what they are given and not from
// the process itself.
QMap<QString, QString> environmentMap()
{
    QMap<QString, QString> map;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : environment.keys())
        map.insert(key, environment.value(key));
    return map;
}
} // namespace

int main(int argc, char* argv[])
{
    readLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvl-battery-logger"));
    QCoreApplication::setApplicationVersion(CommandLine::version());
    const LoggerOptions options = LoggerOptions::parse(QCoreApplication::arguments(), environmentMap());
    // Exit codes: 0 for help and version, whose text goes to standard output, and 2 for options
    // that are wrong, told on standard error. From here on 1 means that the run itself failed.
    switch (options.outcome) {
    case LoggerOptions::Outcome::Help:
    case LoggerOptions::Outcome::Version:
        std::fputs(options.text.toLocal8Bit().constData(), stdout);
        return 0;
    case LoggerOptions::Outcome::Error:
        std::fputs(options.text.toLocal8Bit().constData(), stderr);
        return 2;
    case LoggerOptions::Outcome::Run:
        break;
    }
    // Declared outside the block below because the service keeps a reference to it, and because
    // the catch still writes to it.
    const EventLog log;
    if (options.once) {
        OncePoll poll(options.port, options.stateDir);
        // Queued: a port that cannot be opened ends it before the loop runs.
        QObject::connect(&poll, &OncePoll::finished, &app, [](int code) { QCoreApplication::exit(code); },
                         Qt::QueuedConnection);
        poll.start();
        return QCoreApplication::exec();
    }
    try {
        // Made before the service, so a signal that comes while the service is being built waits
        // in the socket pair until the event loop reads it, with the connections below in place.
        // It is also destroyed after the service.
        SignalWatcher signalWatcher;
        LoggerService service(options, log);
        QObject::connect(&signalWatcher, &SignalWatcher::stopAsked, &service, &LoggerService::stop);
        QObject::connect(&signalWatcher, &SignalWatcher::countsAsked, &service,
                         [&service, &log] { log.line(service.countsLine()); });
        // Queued here too: exit() has no effect before exec() runs, so an end reached inside
        // start() would otherwise be missed.
        QObject::connect(&service, &LoggerService::finished, &app, [] { QCoreApplication::exit(0); },
                         Qt::QueuedConnection);
        service.start();
        const int code = QCoreApplication::exec();
        // Both this and keepWaitingNotices() have to follow finished(), so they come after the
        // event loop has ended and while the service still exists.
        const ExitAccount account = service.finishStorage();
        QString last = QStringLiteral("qvl-battery-logger stopped");
        if (account.lost > 0)
            last += QStringLiteral("; %1 reading(s) lost: %2").arg(account.lost).arg(account.lostWhy);
        if (const QString notices = service.keepWaitingNotices(); !notices.isEmpty())
            last += QStringLiteral("; ") + notices;
        // Written before the test below, since nothing after _Exit() runs.
        log.line(last);
        if (account.abandoned) {
            // The database's thread hangs in a call: it must not see the program torn down.
            std::fflush(nullptr);
            // _Exit() calls no destructors and no exit handlers, so the service is left as it is
            // while the thread may still use it. It need not write out buffered output either,
            // hence the flush of all streams before it.
            std::_Exit(code);
        }
        return code;
    } catch (const AppError& error) {
        // Reached when the socket pair cannot be made or the service refuses its options; either
        // way no event loop has run yet.
        log.fatal(error.text());
        return 1;
    }
}
