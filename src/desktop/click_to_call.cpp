// Click-to-call intake: the dial target of the command line and the loopback
// line protocol.
//
// Protocol (127.0.0.1, TCP port 17923):
//
//   * A sender connects and sends one or more commands, each an ASCII line
//     ended by "\n" (a "\r" before it is tolerated):
//       DIAL:<target>   dial <target>, trimmed and used as sent (a sender
//                       cleans it first); an empty target is ignored
//       SHOW            bring the window to the front
//     Command words are case-sensitive; anything else, empty lines included,
//     is ignored. The listener never answers.
//   * Bytes are taken one character per byte (Latin-1); lines are trimmed of
//     white space at both ends.
//   * A command is acted on when its line feed arrives. A last line without
//     one is acted on when the sender closes the connection, so "SHOW" sent
//     alone and closed works. Commands split over several writes are joined.
//   * Only processes of the user this program runs as are heard: the owner of
//     the sender's socket is looked up in the system's connection table when
//     the connection is accepted, and any other connection is closed without a
//     word. A sender therefore keeps its end open until the listener closes
//     (write, then shut down the sending direction and wait for the close): a
//     connection whose sender is already gone when it is accepted cannot be
//     attributed to a user and is dropped.
//   * The listener closes its end when the sender closes or on an error. It
//     also closes a connection whose unfinished line grows beyond 4096 bytes
//     (lines longer than that are never acted on) and any connection beyond
//     16 open at once. Commands already acted on stand.
#include "click_to_call.h"

#include "click_to_call_peer.h"
#include "number_layout.h"
#include "torvi_log.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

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

// Whether the socket at the far end of this connection belongs to our user.
bool peerIsSameUser(const QTcpSocket &socket) {
    return click_to_call_peer::ownedByCurrentUser(
        endpoint(socket.peerAddress(), socket.peerPort()),
        endpoint(socket.localAddress(), socket.localPort()));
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
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (connections.size() >= maxConnections || !peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(readChunk);
        connections.insert(socket, QString());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { finish(socket); });
        if (socket->bytesAvailable() > 0)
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
        QString &pending = it.value();
        pending.append(QString::fromLatin1(bytes));
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf(u'\n'); end >= 0;
             end = pending.indexOf(u'\n', start)) {
            if (end - start > maxLineLength) {
                drop(socket);
                return;
            }
            interpret(pending.mid(start, end - start));
            start = end + 1;
        }
        pending.remove(0, start);
        if (pending.size() > maxLineLength) {
            drop(socket);
            return;
        }
    }
}

void ClickToCallServer::interpret(const QString &line) {
    const QString command = line.trimmed();
    if (command.startsWith(QStringLiteral("DIAL:"))) {
        const QString target = command.mid(5).trimmed();
        if (target.isEmpty())
            return;
        QMetaObject::invokeMethod(
            this, [this, target] { emit onDialRequest(target); }, Qt::QueuedConnection);
    } else if (command == u"SHOW") {
        QMetaObject::invokeMethod(
            this, [this] { emit onShowRequest(); }, Qt::QueuedConnection);
    }
}

// The sender closed or the connection failed: what is still buffered is read,
// a last line without its line feed is acted on, and the connection goes.
void ClickToCallServer::finish(QTcpSocket *socket) {
    if (!connections.contains(socket))
        return;
    readFrom(socket);
    if (connections.contains(socket))
        interpret(connections.value(socket));
    drop(socket);
}

void ClickToCallServer::drop(QTcpSocket *socket) {
    if (!connections.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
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
    // The listener's end of this connection must belong to our user before
    // a number is handed over.
    if (!click_to_call_peer::ownedByCurrentUser(
            endpoint(socket.peerAddress(), socket.peerPort()),
            endpoint(socket.localAddress(), socket.localPort()))) {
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
