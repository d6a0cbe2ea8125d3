#pragma once

#include "click_to_call_peer.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QTcpServer;
class QTcpSocket;

// Strips a tel:, callto:, sip: or sips: prefix, a leading "//", everything
// from the first "@", ";" or "?" on (unless it is the first character), and
// every layout character (isNumberLayout). May give an empty text.
QString cleanPhoneNumber(const QString &text);

// The first argument not beginning with "--" that cleans to a non-empty
// text, cleaned; none when there is no such argument.
std::optional<QString> parseDialTarget(const QStringList &arguments);

// The loopback listener that takes "DIAL:" and "SHOW" commands from other
// processes of the same user (the protocol is described in click_to_call.cpp).
// Requests are delivered after the code that read them has returned, in the
// order they arrived on each connection; one raised while nobody is connected
// to the signal is lost. Every request that arrives is logged once, with what
// became of it.
class ClickToCallServer : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 17923;
    // Text of one line kept while its line feed has not arrived.
    static constexpr qsizetype maxLineLength = 4096;
    static constexpr int maxConnections = 16;
    // How long a connection may stay open after it was accepted.
    static constexpr std::chrono::milliseconds connectionLimit{2000};

    // Port 0 lets the system choose (see port()).
    explicit ClickToCallServer(quint16 port = defaultPort, QObject *parent = nullptr);
    ~ClickToCallServer() override;

    // Opens the listener on 127.0.0.1; true when it listens. Binding is
    // exclusive: a port another listener holds gives false.
    bool start();
    // start(), and when that fails once more after 300 ms. True when the
    // listener is open in the end.
    QCoro::Task<bool> startWithRetry();
    // The port listened on; 0 before start() succeeded.
    quint16 port() const;
    int openConnections() const { return int(connections.size()); }

    // Whether a listener of this user holds the port.
    static bool runningInstanceListens(quint16 port = defaultPort);

    // The sending side: connects to 127.0.0.1:port and, when the listening
    // socket there belongs to this user, sends "DIAL:<target>" (target given) or
    // "SHOW". True once the listener has taken the line and closed the
    // connection; false when nothing listens, the listener belongs to another
    // user, or it does not answer in time.
    static QCoro::Task<bool> forwardToRunningInstance(std::optional<QString> target,
                                                      quint16 port = defaultPort);

signals:
    // A process of this user asks to dial target.
    void onDialRequest(const QString &target);
    // A sender that cannot be named any more (it wrote and closed before its
    // connection was accepted) sent target: it is offered, never dialled.
    void onDialOffered(const QString &target);
    void onShowRequest();

private:
    struct Connection {
        QString pending; // the unfinished line
        click_to_call_peer::Owner sender = click_to_call_peer::Owner::unknown;
    };

    void acceptPending();
    void readFrom(QTcpSocket *socket);
    void interpret(const QString &line, click_to_call_peer::Owner sender);
    void finish(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    quint16 requestedPort;
    QTcpServer *server = nullptr;
    QHash<QTcpSocket *, Connection> connections;
};
