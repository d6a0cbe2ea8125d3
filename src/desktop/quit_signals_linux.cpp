// A signal handler may do almost nothing: it writes the signal's number into
// one end of a socket pair, and a notifier on the other end hands it to the
// event loop (the self-pipe pattern).
#include "quit_signals.h"

#include "torvi_log.h"

#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

// At file scope because a signal handler gets nothing but the number. It is -1 while no object
// watches.
int writeEnd = -1;

void onSignal(int number) {
    // The handler can interrupt code between a failed call and its look at errno, so whatever
    // write() does to errno is undone.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The socket does not block: with a full buffer the byte is lost instead of the handler
    // hanging.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

QString nameOf(int number) {
    switch (number) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QString::number(number);
    }
}

constexpr std::array<int, 3> handled = {SIGTERM, SIGHUP, SIGINT};

} // namespace

struct QuitSignals::Platform {
    int ends[2] = {-1, -1};
    QSocketNotifier *notifier = nullptr;
};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent), platform(new Platform) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, platform->ends) != 0) {
        torviLog(QStringLiteral("[Torvi] quit: cannot watch for quit signals"));
        return;
    }
    // Set before the handlers are installed below, so a signal arriving right after sigaction()
    // already has a descriptor to write to.
    writeEnd = platform->ends[0];
    platform->notifier = new QSocketNotifier(platform->ends[1], QSocketNotifier::Read, this);
    connect(platform->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Several signals can be waiting behind one activation, so bytes are read until none is
        // left; the non-blocking read then fails and ends the loop. SIGTERM travels as byte 15 and
        // nameOf turns it back into its name.
        while (::read(platform->ends[1], &byte, 1) == 1) {
            const QString name = nameOf(byte);
            torviLog(QStringLiteral("[Torvi] quit: %1 received, quitting").arg(name));
            deliver(name);
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where possible instead of failing with
    // EINTR in unrelated code.
    action.sa_flags = SA_RESTART;
    for (int number : handled)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default actions come back before writeEnd is reset and the sockets are closed, so a
    // later signal no longer leads to onSignal.
    for (int number : handled)
        ::sigaction(number, &action, nullptr);
    writeEnd = -1;
    for (int end : platform->ends) {
        if (end >= 0)
            ::close(end);
    }
    delete platform;
}
