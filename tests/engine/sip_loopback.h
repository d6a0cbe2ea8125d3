#pragma once
// A minimal SIP server on one UDP address of the loopback, for the engine
// tests that look at what a line sends: it takes registrations (after a
// digest challenge when asked to), turns every call away with 486, and keeps
// every datagram it got with the time it came, keep-alive packets included.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QUdpSocket>

namespace peers {

class SipLoopback {
public:
    struct Datagram {
        qint64 atMs; // since the server started
        QByteArray bytes;
    };

    SipLoopback(const QString &address, int port, bool challenge = false) : challenge(challenge) {
        clock.start();
        bound = socket.bind(QHostAddress(address), quint16(port));
        // Answers as requests come, while the test waits in the event loop.
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] { serve(); });
    }

    // Takes in what arrived and answers the requests among it.
    void serve() {
        // Bounded: at most what a test's engine sends in the meantime.
        for (int n = 0; n < 1000 && socket.hasPendingDatagrams(); ++n) {
            QByteArray bytes(int(socket.pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            const qint64 size = socket.readDatagram(bytes.data(), bytes.size(), &from, &fromPort);
            if (size < 0)
                continue;
            bytes.truncate(int(size));
            got << Datagram{clock.elapsed(), bytes};
            const QByteArray reply = answer(bytes);
            if (!reply.isEmpty())
                socket.writeDatagram(reply, from, fromPort);
        }
    }

    // The requests of a method received so far, in order.
    QList<QByteArray> requests(const QByteArray &method) {
        serve();
        QList<QByteArray> out;
        for (const Datagram &d : std::as_const(got))
            if (d.bytes.startsWith(method + " "))
                out << d.bytes;
        return out;
    }

    // When the keep-alive packets (a bare CRLF, or two) came, in ms.
    QList<qint64> keepAlives() {
        serve();
        QList<qint64> out;
        for (const Datagram &d : std::as_const(got))
            if (d.bytes == "\r\n" || d.bytes == "\r\n\r\n")
                out << d.atMs;
        return out;
    }

    qint64 nowMs() const { return clock.elapsed(); }

    // A header's value in a SIP message (first occurrence), or its short form.
    static QByteArray header(const QByteArray &message, const QByteArray &name) {
        for (const QByteArray &line : message.split('\n')) {
            const int colon = int(line.indexOf(':'));
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

    static QByteArray requestUri(const QByteArray &message) {
        const QList<QByteArray> first = message.left(message.indexOf('\r')).split(' ');
        return first.size() == 3 ? first[1] : QByteArray();
    }

    bool bound = false;
    bool challenge = false;
    int expires = 600; // granted to every registration

private:
    QByteArray answer(const QByteArray &request) {
        const int end = int(request.indexOf(' '));
        if (end <= 0 || request.startsWith("SIP/2.0"))
            return {};
        const QByteArray method = request.left(end);
        if (method == "ACK")
            return {};
        QByteArray headers;
        for (const QByteArray &raw : request.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.isEmpty())
                break;
            const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
            if (name == "via" || name == "v" || name == "from" || name == "f" ||
                name == "call-id" || name == "i" || name == "cseq")
                headers += line + "\r\n";
            if (name == "to" || name == "t")
                headers += line + (line.contains(";tag=") ? "" : ";tag=loop1") + "\r\n";
        }
        if (method == "REGISTER") {
            if (challenge && header(request, "Authorization").isEmpty())
                return "SIP/2.0 401 Unauthorized\r\n" + headers +
                       "WWW-Authenticate: Digest realm=\"torvi.test\", nonce=\"6f1c2a\", "
                       "algorithm=MD5\r\nContent-Length: 0\r\n\r\n";
            const QByteArray contact = header(request, "Contact");
            return "SIP/2.0 200 OK\r\n" + headers +
                   (contact.isEmpty() ? QByteArray()
                                      : "Contact: " + contact +
                                            ";expires=" + QByteArray::number(expires) + "\r\n") +
                   "Expires: " + QByteArray::number(expires) + "\r\nContent-Length: 0\r\n\r\n";
        }
        if (method == "INVITE")
            return "SIP/2.0 486 Busy Here\r\n" + headers + "Content-Length: 0\r\n\r\n";
        return "SIP/2.0 200 OK\r\n" + headers + "Content-Length: 0\r\n\r\n";
    }

    QUdpSocket socket;
    QElapsedTimer clock;
    QList<Datagram> got;
};

} // namespace peers
