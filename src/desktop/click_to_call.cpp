// Click-to-call intake: the dial target of the command line and the loopback
// line protocol.
//
// Protocol (127.0.0.1, TCP port 17923):
//
//   * A sender connects and sends one or more commands, each an ASCII line
//     ended by "\n" (a "\r" before it is tolerated):
//       DIAL:<target>   dial <target>, trimmed and used as sent (a sender
//                       cleans it first); an empty target is ignored, and
//                       one holding control characters is refused. A SIP
//                       address loses its URI headers and parameters
//                       (but user=phone) before it is dialled.
//       SHOW            bring the window to the front
//     Command words are case-sensitive; anything else, empty lines included,
//     is ignored. The listener never answers.
//   * Bytes are taken one character per byte (Latin-1); lines are trimmed of
//     white space at both ends.
//   * A command is acted on when its line feed arrives. A last line without
//     one is acted on when the sender closes the connection, so "SHOW" sent
//     alone and closed works. Commands split over several writes are joined.
//   * Only processes of the user this program runs as are obeyed: the owner
//     of the sender's socket is looked up in the system's connection table
//     when the connection is accepted. Another user's connection is closed
//     unread, with one log line.
//     A sender that writes and closes at once may be gone before its
//     connection is accepted; it can then not be attributed to anybody. Its
//     SHOW is carried out (it only brings the window up), and its DIAL target
//     is put into the dial field with the window shown, for the user to call
//     or not: never dialled. A sender that wants its DIAL carried out keeps
//     its end open until the listener closes (write, shut down the sending
//     direction, wait for the close).
//   * Every command that arrives gives one "[Torvi] click-to-call:" log line
//     saying what became of it.
//   * The listener closes its end when the sender closes or on an error. It
//     also closes a connection 2 s after accepting it (an unfinished line is
//     then dropped) and one whose unfinished line grows beyond 4096 bytes
//     (lines longer than that are never acted on). At most 16 connections are
//     served at once; later ones wait to be accepted until a place is free,
//     so idle connections never keep a sender out for more than 2 s.
//     Commands already acted on stand.
#include "click_to_call.h"

#include "click_to_call_peer.h"
#include "dial_target.h"
#include "number_layout.h"
#include "torvi_log.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorotimer.h>

#if defined(Q_OS_WIN)
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <array>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Bytes Qt reads ahead from one socket before we take them.
constexpr qint64 readChunk = 16 * 1024;

// How long a sender waits for the running instance to close the connection
// after its request.
constexpr auto listenerCloseWait = 10s;

constexpr std::array<QStringView, 12> prefixes = {
    u"tel:",  u"TEL:",  u"Tel:",  u"callto:", u"CALLTO:", u"Callto:",
    u"sips:", u"SIPS:", u"Sips:", u"sip:",    u"SIP:",    u"Sip:",
};

// Keeps only the part before the first `mark` unless it is the first character.
QString cutAtFirst(const QString &text, QChar mark) {
    const qsizetype at = text.indexOf(mark);
    return at > 0 ? text.left(at) : text;
}

click_to_call_peer::Endpoint endpoint(const QHostAddress &address, quint16 port) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return {ok ? v4 : 0, port};
}

using click_to_call_peer::Owner;

// Who holds the socket at the far end of this connection.
Owner senderOf(const QTcpSocket &socket) {
    return click_to_call_peer::ownerOf(endpoint(socket.peerAddress(), socket.peerPort()),
                                       endpoint(socket.localAddress(), socket.localPort()));
}

QString describe(Owner sender) {
    switch (sender) {
    case Owner::currentUser:
        return QStringLiteral("a process of this user");
    case Owner::otherUser:
        return QStringLiteral("another user's process");
    case Owner::unknown:
        break;
    }
    return QStringLiteral("a sender that could not be identified (gone before it was accepted)");
}

// A sender's text as it may appear in the log: control characters shown as
// "?", at most 64 characters.
QString forLog(const QString &text) {
    QString shown = text.left(64);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = u'?';
    }
    return text.size() > 64 ? shown + QStringLiteral("...") : shown;
}

void logRequest(const QString &request, Owner sender, const QString &outcome) {
    torviLog(QStringLiteral("[Torvi] click-to-call: %1 from %2: %3")
                 .arg(request, describe(sender), outcome));
}

void shutDownSending(QTcpSocket &socket) {
#if defined(Q_OS_WIN)
    ::shutdown(SOCKET(socket.socketDescriptor()), SD_SEND);
#else
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
#endif
}

} // namespace

QString cleanPhoneNumber(const QString &text) {
    QString s = text.trimmed();
    for (QStringView prefix : prefixes) {
        if (s.startsWith(prefix)) {
            s.remove(0, prefix.size());
            break;
        }
    }
    if (s.startsWith(QStringLiteral("//")))
        s.remove(0, 2);
    s = cutAtFirst(s, u'@');
    s = cutAtFirst(s, u';');
    s = cutAtFirst(s, u'?');
    return withoutNumberLayout(s);
}

std::optional<QString> parseDialTarget(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument.startsWith(QStringLiteral("--")))
            continue;
        const QString cleaned = cleanPhoneNumber(argument);
        if (!cleaned.isEmpty())
            return cleaned;
    }
    return std::nullopt;
}

ClickToCallServer::ClickToCallServer(quint16 port, QObject *parent)
    : QObject(parent), requestedPort(port) {}

ClickToCallServer::~ClickToCallServer() = default;

bool ClickToCallServer::start() {
    if (server && server->isListening())
        return true;
    auto *candidate = new QTcpServer(this);
    candidate->setProxy(QNetworkProxy::NoProxy);
    // No port sharing is asked for: a port another listener holds makes this fail.
    if (!candidate->listen(QHostAddress(QHostAddress::LocalHost), requestedPort)) {
        torviLog(QStringLiteral("[Torvi] start: cannot listen on 127.0.0.1:%1: %2")
                     .arg(requestedPort)
                     .arg(candidate->errorString()));
        delete candidate;
        return false;
    }
    server = candidate;
    connect(server, &QTcpServer::newConnection, this, &ClickToCallServer::acceptPending);
    return true;
}

QCoro::Task<bool> ClickToCallServer::startWithRetry() {
    if (start())
        co_return true;
    co_await QCoro::sleepFor(300ms);
    co_return start();
}

quint16 ClickToCallServer::port() const {
    return server ? server->serverPort() : 0;
}

void ClickToCallServer::acceptPending() {
    // Beyond the bound, connections wait in the queue until a place is free.
    while (server && connections.size() < maxConnections) {
        QTcpSocket *socket = server->nextPendingConnection();
        if (!socket)
            break;
        const Owner sender = senderOf(*socket);
        if (sender == Owner::otherUser) {
            // Closed at once: another user gets no place among the 16 to hold.
            torviLog(QStringLiteral("[Torvi] click-to-call: refused a connection from %1")
                         .arg(describe(sender)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(readChunk);
        connections.insert(socket, {QString(), sender});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { finish(socket); });
        QTimer::singleShot(connectionLimit, socket, [this, socket] {
            if (!connections.contains(socket))
                return;
            readFrom(socket);
            if (!connections.contains(socket))
                return;
            torviLog(QStringLiteral("[Torvi] click-to-call: closed a connection still open "
                                    "after %1 ms")
                         .arg(connectionLimit.count()));
            drop(socket);
        });
        // A sender that wrote and closed while its connection waited in the
        // queue has already been read to its end there.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
        else if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ClickToCallServer::readFrom(QTcpSocket *socket) {
    auto it = connections.find(socket);
    if (it == connections.end())
        return;
    while (socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(readChunk);
        if (bytes.isEmpty())
            break;
        QString &pending = it->pending;
        pending.append(QString::fromLatin1(bytes));
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf(u'\n'); end >= 0;
             end = pending.indexOf(u'\n', start)) {
            if (end - start > maxLineLength) {
                torviLog(QStringLiteral("[Torvi] click-to-call: closed a connection whose line "
                                        "grew beyond %1 bytes")
                             .arg(maxLineLength));
                drop(socket);
                return;
            }
            interpret(pending.mid(start, end - start), it->sender);
            start = end + 1;
        }
        pending.remove(0, start);
        if (pending.size() > maxLineLength) {
            torviLog(QStringLiteral("[Torvi] click-to-call: closed a connection whose line grew "
                                    "beyond %1 bytes")
                         .arg(maxLineLength));
            drop(socket);
            return;
        }
    }
}

void ClickToCallServer::interpret(const QString &line, Owner sender) {
    const QString command = line.trimmed();
    if (command.startsWith(QStringLiteral("DIAL:"))) {
        const QString target = command.mid(5).trimmed();
        const QString request = QStringLiteral("DIAL %1").arg(forLog(target));
        if (target.isEmpty()) {
            logRequest(QStringLiteral("DIAL"), sender, QStringLiteral("no number, ignored"));
        } else if (hasControlCharacters(target)) {
            // A NUL would cut the number short on its way to the engine.
            logRequest(request, sender, QStringLiteral("control characters, refused"));
        } else if (sender == Owner::currentUser) {
            logRequest(request, sender, QStringLiteral("dialling"));
            QMetaObject::invokeMethod(
                this, [this, target] { emit onDialRequest(target); }, Qt::QueuedConnection);
        } else {
            logRequest(request, sender, QStringLiteral("put into the dial field, not dialled"));
            QMetaObject::invokeMethod(
                this, [this, target] { emit onDialOffered(target); }, Qt::QueuedConnection);
        }
    } else if (command == u"SHOW") {
        logRequest(command, sender, QStringLiteral("showing the window"));
        QMetaObject::invokeMethod(
            this, [this] { emit onShowRequest(); }, Qt::QueuedConnection);
    } else if (!command.isEmpty()) {
        logRequest(QStringLiteral("unknown command \"%1\"").arg(forLog(command)), sender,
                   QStringLiteral("ignored"));
    }
}

// The sender closed or the connection failed: what is still buffered is read,
// a last line without its line feed is acted on, and the connection goes.
void ClickToCallServer::finish(QTcpSocket *socket) {
    if (!connections.contains(socket))
        return;
    readFrom(socket);
    const auto it = connections.constFind(socket);
    if (it != connections.cend())
        interpret(it->pending, it->sender);
    drop(socket);
}

void ClickToCallServer::drop(QTcpSocket *socket) {
    if (!connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // A place is free: a connection waiting in the queue is served now.
    QMetaObject::invokeMethod(this, &ClickToCallServer::acceptPending, Qt::QueuedConnection);
}

bool ClickToCallServer::runningInstanceListens(quint16 port) {
    return click_to_call_peer::listenerOwnedByCurrentUser(port);
}

QCoro::Task<bool> ClickToCallServer::forwardToRunningInstance(std::optional<QString> target,
                                                              quint16 port) {
    // A line break in the target would smuggle in a command of its own.
    if (target && (target->isEmpty() || target->contains(u'\n') || target->contains(u'\r')))
        co_return false;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // Each wait is awaited into a local: GCC 12 leaks a task awaited inside a condition.
    const bool connected = co_await qCoro(socket).connectToHost(
        QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite, 2s);
    if (!connected) {
        torviLog(
            QStringLiteral("[Torvi] forwardToRunningInstance: no listener on port %1").arg(port));
        co_return false;
    }
    // The listening socket must belong to our user before a number is handed
    // over.
    if (!click_to_call_peer::listenerOwnedByCurrentUser(port)) {
        torviLog(QStringLiteral("[Torvi] forwardToRunningInstance: the listener on port %1 "
                                "belongs to another user")
                     .arg(port));
        socket.abort();
        co_return false;
    }
    const QString line = target ? QStringLiteral("DIAL:") + *target : QStringLiteral("SHOW");
    socket.write(line.toLatin1() + '\n');
    while (socket.bytesToWrite() > 0) {
        const std::optional<qint64> written = co_await qCoro(socket).waitForBytesWritten(2s);
        if (!written) {
            socket.abort();
            co_return false;
        }
    }
    // Keep our end open until the listener has read everything and closed.
    // It acts on the request as it arrives, so a running instance that is
    // only now building its window for the call closes late: under a slow
    // start that took 5 s, and giving up after 2 s started a second program.
    shutDownSending(socket);
    bool closedByListener = socket.state() == QAbstractSocket::UnconnectedState;
    if (!closedByListener)
        closedByListener = co_await qCoro(socket).waitForDisconnected(listenerCloseWait);
    if (!closedByListener) {
        torviLog(QStringLiteral("[Torvi] forwardToRunningInstance: the listener did not close"));
        socket.abort();
        co_return false;
    }
    co_return true;
}
