/*
 * Carries signals out of the handler, where hardly any call is allowed, through a socket pair to
 * the event loop, where readSignals() emits them as Qt signals. The handler is static, so the
 * sockets are shared by the whole program and a second watcher would overwrite them. They exist
 * before the handlers are installed and are closed only after the handlers are gone.
 */
#include "SignalWatcher.h"

#include "ground/AppError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_sockets[2] = {-1, -1};
} // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0)
        throw AppError(QStringLiteral("Cannot watch for signals: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // A burst of signals must never block the handler.
    ::fcntl(g_sockets[0], F_SETFL, ::fcntl(g_sockets[0], F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(g_sockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalWatcher::readSignals);
    struct sigaction action = {};
    action.sa_handler = &SignalWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, rather than
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGUSR1})
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    // The handlers go first, so that no signal writes to a closed descriptor; then the notifier,
    // before the socket it watches.
    for (int number : {SIGTERM, SIGINT, SIGUSR1})
        std::signal(number, SIG_DFL);
    m_notifier.reset();
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
}

void SignalWatcher::onSignal(int number)
{
    // write() may change errno, and the code interrupted here may be about to read it.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_sockets[0], &byte, 1);
    errno = saved;
}

void SignalWatcher::readSignals()
{
    char bytes[16];
    // Takes up to 16 signals at once; if more wait, the notifier fires again. A failed read gives
    // -1 and the loop does not run.
    const ssize_t n = ::read(g_sockets[1], bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i) {
        if (bytes[i] == SIGUSR1)
            emit countsAsked();
        else
            emit stopAsked(bytes[i] == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT"));
    }
}
