#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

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
// to the signal is lost.
class ClickToCallServer : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 17923;
    // Text of one line kept while its line feed has not arrived.
    static constexpr qsizetype maxLineLength = 4096;
    static constexpr int maxConnections = 16;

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

    // The sending side: connects to 127.0.0.1:port and, when the listener
    // there belongs to this user, sends "DIAL:<target>" (target given) or
    // "SHOW". True once the listener has taken the line and closed the
    // connection; false when nothing listens, the listener belongs to another
    // user, or it does not answer in time.
    static QCoro::Task<bool> forwardToRunningInstance(std::optional<QString> target,
                                                      quint16 port = defaultPort);

signals:
    void onDialRequest(const QString &target);
    void onShowRequest();

private:
    void acceptPending();
    void readFrom(QTcpSocket *socket);
    void interpret(const QString &line);
    void finish(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    quint16 requestedPort;
    QTcpServer *server = nullptr;
    QHash<QTcpSocket *, QString> connections; // the unfinished line of each
};
