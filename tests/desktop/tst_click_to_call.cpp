// Click-to-call intake: cleaning of command-line targets, and the loopback
// listener and its sender over real sockets, with the listener on a port of
// the system's choosing (and once on the real port when it is free).
#include "click_to_call.h"
#include "click_to_call_peer.h"
#include "test_support.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int waitMs = 5000;
constexpr uid_t nobody = 65534;

// Collects both request streams in arrival order: "show" or "dial:<target>".
struct Requests {
    explicit Requests(ClickToCallServer &server) {
        QObject::connect(&server, &ClickToCallServer::onShowRequest, &context,
                         [this] { seen.append(QStringLiteral("show")); });
        QObject::connect(&server, &ClickToCallServer::onDialRequest, &context,
                         [this](const QString &target) { seen.append("dial:" + target); });
    }
    QObject context;
    QStringList seen;
};

// A sender in this process, connected and held by the listener.
std::unique_ptr<QTcpSocket> connectHeld(ClickToCallServer &server, int expectedOpen) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket->waitForConnected(waitMs))
        return nullptr;
    if (!QTest::qWaitFor([&] { return server.openConnections() == expectedOpen; }, waitMs))
        return nullptr;
    return socket;
}

void sendAll(QTcpSocket &socket, const QByteArray &bytes) {
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(waitMs)) {
    }
}

// Runs the queued deliveries that are already posted.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Runs f in a child process, as the user nobody when asked, and gives its
// exit code (99 when it did not end in time).
template <typename F> int inChild(bool asNobody, F f) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(90);
        _exit(f());
    }
    int status = 0;
    if (!QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 3 * waitMs))
        return 99;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// A raw sender: connects, writes, shuts down its sending side and waits for
// the listener to close. 0 when the listener closed, 1 on any failure.
int rawSend(int family, quint16 port, const char *bytes) {
    const int fd = socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return 1;
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    int rc;
    if (family == AF_INET6) {
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
        rc = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    } else {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    if (rc != 0)
        return 1;
    send(fd, bytes, strlen(bytes), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char buffer[16];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    const bool closed = got == 0 || (got < 0 && errno == ECONNRESET);
    close(fd);
    return closed ? 0 : 1;
}

// Connects, writes and closes at once, without giving the event loop a turn.
bool rawSendAndClose(quint16 port, const char *bytes) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return false;
    const bool sent = send(fd, bytes, strlen(bytes), MSG_NOSIGNAL) == ssize_t(strlen(bytes));
    close(fd);
    return sent;
}

} // namespace

class TestClickToCall : public QObject {
    Q_OBJECT

private slots:
    void cleanPhoneNumber_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tel with plus, blanks, brackets, hyphens") << "tel:+90 (212) 555-12-34"
                                                                  << "+902125551234";
        QTest::newRow("callto with slashes and groups") << "callto://0212 555 12 34"
                                                        << "02125551234";
        QTest::newRow("sip uri with host and parameter") << "sip:1002@pbx.example.com;transport=tls"
                                                         << "1002";
        QTest::newRow("sips uri") << "sips:1002@pbx.example.com;transport=tls"
                                  << "1002";
        QTest::newRow("upper-case prefix") << "TEL:5551234"
                                           << "5551234";
        QTest::newRow("capitalised prefix") << "Callto:5551234"
                                            << "5551234";
        QTest::newRow("mixed case prefix kept") << "tEL:5551234"
                                                << "tEL:5551234";
        QTest::newRow("only one prefix removed") << "tel:tel:123"
                                                 << "tel:123";
        QTest::newRow("leading at sign kept") << "@1002@host"
                                              << "@1002@host";
        QTest::newRow("leading semicolon kept") << ";1002"
                                                << ";1002";
        QTest::newRow("at before semicolon") << "1002;x@y"
                                             << "1002";
        QTest::newRow("query cut") << "sip:1002?subject=x"
                                   << "1002";
        QTest::newRow("trimmed first") << "\t tel:1002 \n"
                                       << "1002";
        QTest::newRow("other characters stay") << "+90.212,555*1#9a"
                                               << "+90.212,555*1#9a";
        QTest::newRow("only blanks and hyphens") << " - -  "
                                                 << "";
        QTest::newRow("prefix alone") << "sips:"
                                      << "";
        QTest::newRow("pasted: no-break space, en dash, figure dash")
            << QStringLiteral("tel:+90\u00a0212\u2013555\u201212\u202f34") << "+902125551234";
        QTest::newRow("pasted: direction marks")
            << QStringLiteral("\u202a0212 555 12 34\u202c") << "02125551234";
    }
    void cleanPhoneNumber() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::cleanPhoneNumber(input), expected);
    }

    void parseDialTarget_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // null for none
        QTest::newRow("minimized and tel link")
            << QStringList{"--minimized", "tel:+90 (212) 555-12-34"} << "+902125551234";
        QTest::newRow("no arguments") << QStringList{} << QString();
        QTest::newRow("minimized alone") << QStringList{"--minimized"} << QString();
        QTest::newRow("double-dash arguments are never targets")
            << QStringList{"--5551234", "--dial=1002"} << QString();
        QTest::newRow("empty after cleaning, next one taken")
            << QStringList{" - - ", "sip:2000@pbx"} << "2000";
        QTest::newRow("single dash is not an option") << QStringList{"-5551234"} << "5551234";
        QTest::newRow("first target wins") << QStringList{"1002", "1003"} << "1002";
    }
    void parseDialTarget() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const std::optional<QString> target = ::parseDialTarget(arguments);
        if (expected.isNull())
            QCOMPARE(target, std::nullopt);
        else
            QCOMPARE(target, std::optional<QString>(expected));
    }

    // Each row: what one sender writes (one element per write), then it closes.
    void commands_data() {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dial then close")
            << QList<QByteArray>{"DIAL:1002\n"} << QStringList{"dial:1002"};
        QTest::newRow("show with CRLF") << QList<QByteArray>{"SHOW\r\n"} << QStringList{"show"};
        QTest::newRow("two commands in one write")
            << QList<QByteArray>{"SHOW\nDIAL:1002\n"} << QStringList{"show", "dial:1002"};
        QTest::newRow("command split over two writes")
            << QList<QByteArray>{"DIAL:10", "02\nSH", "OW\n"} << QStringList{"dial:1002", "show"};
        QTest::newRow("last line without line feed")
            << QList<QByteArray>{"SHOW"} << QStringList{"show"};
        QTest::newRow("DIAL: alone") << QList<QByteArray>{"DIAL:\nDIAL:   \r\n"} << QStringList{};
        QTest::newRow("lower-case words")
            << QList<QByteArray>{"show\ndial:1002\nShow\n"} << QStringList{};
        QTest::newRow("target trimmed, not cleaned")
            << QList<QByteArray>{"  DIAL:  +90 (212) 555 \n"} << QStringList{"dial:+90 (212) 555"};
        QTest::newRow("bytes taken one by one") << QList<QByteArray>{"DIAL:10\xC3\xA9"
                                                                     "02\n"}
                                                << QStringList{QStringLiteral("dial:10Ã©02")};
        QTest::newRow("noise around a command")
            << QList<QByteArray>{"\n\nHELLO\n SHOW \nSHOW x\n"} << QStringList{"show"};
    }
    void commands() {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QStringList, expected);
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        std::unique_ptr<QTcpSocket> sender = connectHeld(server, 1);
        QVERIFY(sender);
        for (const QByteArray &bytes : writes) {
            sendAll(*sender, bytes);
            QTest::qWait(20); // lets each write arrive as a read of its own
        }
        sender->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
        settle();
        QCOMPARE(requests.seen, expected);
    }

    // A request is delivered after the code that read it has returned: a
    // listener may even destroy the server from its handler.
    void deliveredAfterTheReaderReturns() {
        auto server = std::make_unique<ClickToCallServer>(quint16(0));
        QVERIFY(server->start());
        int shows = 0;
        connect(
            server.get(), &ClickToCallServer::onShowRequest, this,
            [&] {
                ++shows;
                server.reset();
            },
            Qt::DirectConnection);
        std::unique_ptr<QTcpSocket> sender = connectHeld(*server, 1);
        QVERIFY(sender);
        sendAll(*sender, "SHOW\nSHOW\nSHOW\n");
        QTRY_COMPARE_WITH_TIMEOUT(shows, 1, waitMs);
        QVERIFY(!server);
        QTRY_COMPARE_WITH_TIMEOUT(sender->state(), QAbstractSocket::UnconnectedState, waitMs);
        settle();
        QCOMPARE(shows, 1);
    }

    // A line longer than 4096 bytes closes the connection; what came before
    // it stands, and a line of exactly 4096 bytes is still a command.
    void overLongLines() {
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);

        const QByteArray longest = "DIAL:" + QByteArray(4091, '7');
        QCOMPARE(longest.size(), ClickToCallServer::maxLineLength);
        std::unique_ptr<QTcpSocket> a = connectHeld(server, 1);
        QVERIFY(a);
        sendAll(*a, "SHOW\n" + longest + "\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen.size(), 2, waitMs);
        QCOMPARE(requests.seen.at(1), "dial:" + QString(4091, u'7'));
        QCOMPARE(a->state(), QAbstractSocket::ConnectedState);

        // Unfinished, growing beyond the bound over several writes.
        sendAll(*a, "SHOW\n" + QByteArray(3000, '1'));
        QTest::qWait(20);
        sendAll(*a, QByteArray(3000, '2'));
        QTRY_COMPARE_WITH_TIMEOUT(a->state(), QAbstractSocket::UnconnectedState, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);

        // Finished but too long, in one write, with a command before it.
        std::unique_ptr<QTcpSocket> b = connectHeld(server, 1);
        QVERIFY(b);
        sendAll(*b, "SHOW\nDIAL:" + QByteArray(5000, '9') + "\nDIAL:1002\n");
        QTRY_COMPARE_WITH_TIMEOUT(b->state(), QAbstractSocket::UnconnectedState, waitMs);
        settle();
        QCOMPARE(requests.seen.size(), 4);
        QCOMPARE(requests.seen.mid(2), (QStringList{"show", "show"}));
    }

    // At most 16 connections at once; the 17th is closed, the others keep
    // working, and a closed one frees its place.
    void seventeenConnections() {
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 1; i <= ClickToCallServer::maxConnections; ++i) {
            held.push_back(connectHeld(server, i));
            QVERIFY(held.back());
        }
        QTcpSocket extra;
        extra.connectToHost(QHostAddress::LocalHost, server.port());
        QTRY_COMPARE_WITH_TIMEOUT(extra.state(), QAbstractSocket::UnconnectedState, waitMs);
        QCOMPARE(server.openConnections(), 16);

        sendAll(*held.front(), "SHOW\n");
        sendAll(*held.back(), "DIAL:1002\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen.size(), 2, waitMs);

        held.front()->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 15, waitMs);
        std::unique_ptr<QTcpSocket> again = connectHeld(server, 16);
        QVERIFY(again);
        sendAll(*again, "SHOW\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen.size(), 3, waitMs);
    }

    // A reset connection goes away; what it raised before stands, and the
    // listener goes on serving.
    void connectionReset() {
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        std::unique_ptr<QTcpSocket> sender = connectHeld(server, 1);
        QVERIFY(sender);
        sendAll(*sender, "DIAL:1002\nSH");
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen, QStringList{"dial:1002"}, waitMs);
        const linger hard{1, 0};
        QVERIFY(setsockopt(int(sender->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                           sizeof hard) == 0);
        sender->abort(); // sends a reset
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
        settle();
        QCOMPARE(requests.seen, QStringList{"dial:1002"});

        std::unique_ptr<QTcpSocket> next = connectHeld(server, 1);
        QVERIFY(next);
        sendAll(*next, "SHOW\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen.size(), 2, waitMs);
    }

    // Only the user's own processes are heard. A sender of another user (a
    // child process switched to nobody; needs root) is closed unheard, as is
    // one that is already gone when its connection is accepted.
    void senders_data() {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same user") << false << int(AF_INET) << QStringList{"show"};
        QTest::newRow("same user over IPv4-mapped IPv6")
            << false << int(AF_INET6) << QStringList{"show"};
        QTest::newRow("other user") << true << int(AF_INET) << QStringList{};
        QTest::newRow("other user over IPv4-mapped IPv6") << true << int(AF_INET6) << QStringList{};
    }
    void senders() {
        QFETCH(bool, otherUser);
        QFETCH(int, family);
        QFETCH(QStringList, expected);
        if (otherUser && geteuid() != 0)
            QSKIP("switching to another user needs root");
        if (family == AF_INET6) {
            const int probe = socket(AF_INET6, SOCK_STREAM, 0);
            if (probe < 0)
                QSKIP("no IPv6 sockets here");
            close(probe);
        }
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        const quint16 port = server.port();
        const int exitCode = inChild(otherUser, [=] { return rawSend(family, port, "SHOW\n"); });
        QCOMPARE(exitCode, 0); // the listener closed the connection
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
        settle();
        QCOMPARE(requests.seen, expected);
    }

    void senderGoneBeforeAcceptIsNotHeard() {
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        // All of it happens before the listener's loop runs again.
        QVERIFY(rawSendAndClose(server.port(), "SHOW\n"));
        QTest::qWait(200);
        settle();
        QCOMPARE(server.openConnections(), 0);
        QCOMPARE(requests.seen, QStringList{});
    }

    // The kernel table lookup matches both ends exactly: the listener's own
    // row for the same connection (ends swapped) is not the sender's.
    void tableLookup() {
        const QByteArray table =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
            "timeout inode\n"
            "   0: 0100007F:45E3 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
            "       0 11111 1 0000000000000000 100 0 0 10 0\n"
            "   1: 0100007F:45E3 0100007F:A000 01 00000000:00000000 00:00000000 00000000  1000 "
            "       0 22222 1 0000000000000000 20 4 30 10 -1\n"
            "   2: 0100007F:A000 0100007F:45E3 01 00000000:00000000 00:00000000 00000000  1001 "
            "       0 33333 1 0000000000000000 20 4 30 10 -1\n"
            "   3: 0100007F:A001 0100007F:45E3 06 00000000:00000000 03:00000E10 00000000     0 "
            "       0 0 3 0000000000000000\n";
        using click_to_call_peer::Endpoint;
        const Endpoint listener{0x7F000001, 0x45E3};
        const std::optional<click_to_call_peer::TableRow> sender =
            click_to_call_peer::findRow(table.toStdString(), {0x7F000001, 0xA000}, listener);
        QVERIFY(sender);
        QCOMPARE(sender->uid, 1001ul);
        QCOMPARE(sender->inode, 33333ul);
        QVERIFY(click_to_call_peer::attributable(*sender));
        const std::optional<click_to_call_peer::TableRow> gone =
            click_to_call_peer::findRow(table.toStdString(), {0x7F000001, 0xA001}, listener);
        QVERIFY(gone);
        QVERIFY(!click_to_call_peer::attributable(*gone));
        QVERIFY(!click_to_call_peer::findRow(table.toStdString(), {0x7F000001, 0xA002}, listener));
    }

    // The listener is not shared, and the start with one retry takes a port
    // that became free in the meantime.
    void startAndRetry() {
        ClickToCallServer first(0);
        QVERIFY(first.start());
        ClickToCallServer second(first.port());
        QVERIFY(!second.start());

        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        const quint16 blocked = blocker.serverPort();
        ClickToCallServer late(blocked);
        QCoro::Task<bool> starting = late.startWithRetry(); // first attempt fails at once
        blocker.close();
        QVERIFY(QCoro::waitFor(starting));
        QCOMPARE(late.port(), blocked);

        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        ClickToCallServer refused(holder.serverPort());
        QVERIFY(!QCoro::waitFor(refused.startWithRetry()));
        QCOMPARE(refused.port(), quint16(0));
    }

    void forwarding() {
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        QVERIFY(QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(
            QStringLiteral("+902125551234"), server.port())));
        QVERIFY(QCoro::waitFor(
            ClickToCallServer::forwardToRunningInstance(std::nullopt, server.port())));
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen, (QStringList{"dial:+902125551234", "show"}),
                                  waitMs);

        // A target that would carry a second command is not sent.
        QVERIFY(!QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(
            QStringLiteral("1002\nSHOW"), server.port())));

        // Nothing listening.
        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            freePort = probe.serverPort();
        }
        QVERIFY(!QCoro::waitFor(
            ClickToCallServer::forwardToRunningInstance(QStringLiteral("1002"), freePort)));
        settle();
        QCOMPARE(requests.seen.size(), 2);
    }

    // A listener of another user never gets the number (needs root).
    void forwardingRefusesAnotherUsersListener() {
        if (geteuid() != 0)
            QSKIP("switching to another user needs root");
        int ports[2];
        int bytes[2];
        QVERIFY(pipe(ports) == 0 && pipe(bytes) == 0);
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(90);
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof at;
            if (bind(fd, reinterpret_cast<sockaddr *>(&at), length) != 0 || listen(fd, 4) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length) != 0)
                _exit(91);
            const quint16 port = ntohs(at.sin_port);
            if (write(ports[1], &port, sizeof port) != sizeof port)
                _exit(92);
            const int peer = accept(fd, nullptr, nullptr);
            timeval timeout{5, 0};
            setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            int total = 0;
            char buffer[256];
            for (ssize_t got; (got = recv(peer, buffer, sizeof buffer, 0)) > 0;)
                total += int(got);
            if (write(bytes[1], &total, sizeof total) != sizeof total)
                _exit(93);
            _exit(0);
        }
        quint16 port = 0;
        QCOMPARE(read(ports[0], &port, sizeof port), ssize_t(sizeof port));
        QVERIFY(!QCoro::waitFor(
            ClickToCallServer::forwardToRunningInstance(QStringLiteral("1002"), port)));
        int received = -1;
        QCOMPARE(read(bytes[0], &received, sizeof received), ssize_t(sizeof received));
        QCOMPARE(received, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {ports[0], ports[1], bytes[0], bytes[1]})
            close(fd);
    }

    // The real port, when nothing else holds it on this machine.
    void defaultPort() {
        ClickToCallServer server;
        if (!server.start())
            QSKIP("port 17923 is in use");
        QCOMPARE(server.port(), ClickToCallServer::defaultPort);
        Requests requests(server);
        QVERIFY(
            QCoro::waitFor(ClickToCallServer::forwardToRunningInstance(QStringLiteral("1002"))));
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen, QStringList{"dial:1002"}, waitMs);
    }
};

QTEST_GUILESS_MAIN(TestClickToCall)
#include "tst_click_to_call.moc"
