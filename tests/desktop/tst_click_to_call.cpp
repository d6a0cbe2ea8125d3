// Click-to-call intake: cleaning of command-line targets, and the loopback
// listener and its sender over real sockets, with the listener on a port of
// the system's choosing (and once on the real port when it is free).
#include "click_to_call.h"
#include "click_to_call_peer.h"
#include "test_support.h"

#include <QElapsedTimer>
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

// Collects the request streams in arrival order: "show", "dial:<target>" or
// "offer:<target>" (a number for the dial field, not dialled).
struct Requests {
    explicit Requests(ClickToCallServer &server) {
        QObject::connect(&server, &ClickToCallServer::onShowRequest, &context,
                         [this] { seen.append(QStringLiteral("show")); });
        QObject::connect(&server, &ClickToCallServer::onDialRequest, &context,
                         [this](const QString &target) { seen.append("dial:" + target); });
        QObject::connect(&server, &ClickToCallServer::onDialOffered, &context,
                         [this](const QString &target) { seen.append("offer:" + target); });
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

// The listener's log lines without their common start.
QStringList listenerLines(const LogCapture &log) {
    QStringList out;
    for (const QString &line : log.lines) {
        if (line.startsWith("[Torvi] click-to-call: "))
            out.append(line.mid(23));
    }
    return out;
}

// The log line of a request from a process of this user.
QString own(const QString &request, const QString &outcome) {
    return request + " from a process of this user: " + outcome;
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
    // Every command that arrives is logged once with what became of it.
    void commands_data() {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("logged");
        const QString dialling = "dialling";
        const QString shown = "showing the window";
        const QString ignored = "ignored";
        QTest::newRow("dial then close")
            << QList<QByteArray>{"DIAL:1002\n"} << QStringList{"dial:1002"}
            << QStringList{own("DIAL 1002", dialling)};
        QTest::newRow("show with CRLF") << QList<QByteArray>{"SHOW\r\n"} << QStringList{"show"}
                                        << QStringList{own("SHOW", shown)};
        QTest::newRow("two commands in one write")
            << QList<QByteArray>{"SHOW\nDIAL:1002\n"} << QStringList{"show", "dial:1002"}
            << QStringList{own("SHOW", shown), own("DIAL 1002", dialling)};
        QTest::newRow("command split over two writes")
            << QList<QByteArray>{"DIAL:10", "02\nSH", "OW\n"} << QStringList{"dial:1002", "show"}
            << QStringList{own("DIAL 1002", dialling), own("SHOW", shown)};
        QTest::newRow("last line without line feed")
            << QList<QByteArray>{"SHOW"} << QStringList{"show"} << QStringList{own("SHOW", shown)};
        QTest::newRow("DIAL: alone")
            << QList<QByteArray>{"DIAL:\nDIAL:   \r\n"} << QStringList{}
            << QStringList{own("DIAL", "no number, ignored"), own("DIAL", "no number, ignored")};
        QTest::newRow("lower-case words")
            << QList<QByteArray>{"show\ndial:1002\nShow\n"} << QStringList{}
            << QStringList{own("unknown command \"show\"", ignored),
                           own("unknown command \"dial:1002\"", ignored),
                           own("unknown command \"Show\"", ignored)};
        QTest::newRow("target trimmed, not cleaned")
            << QList<QByteArray>{"  DIAL:  +90 (212) 555 \n"} << QStringList{"dial:+90 (212) 555"}
            << QStringList{own("DIAL +90 (212) 555", dialling)};
        QTest::newRow("bytes taken one by one")
            << QList<QByteArray>{"DIAL:10\xC3\xA9"
                                 "02\n"}
            << QStringList{QStringLiteral("dial:10Ã©02")}
            << QStringList{own(QStringLiteral("DIAL 10Ã©02"), dialling)};
        QTest::newRow("noise around a command")
            << QList<QByteArray>{"\n\nHELLO\n SHOW \nSHOW x\n"} << QStringList{"show"}
            << QStringList{own("unknown command \"HELLO\"", ignored), own("SHOW", shown),
                           own("unknown command \"SHOW x\"", ignored)};
        // A control character or an endless number is not copied into the log.
        const QString refused = "control characters, refused";
        QTest::newRow("log kept readable")
            << QList<QByteArray>{"DIAL:1\x1b[2J2\n", "DIAL:" + QByteArray(100, '5') + "\n"}
            << QStringList{"dial:" + QString(100, u'5')}
            << QStringList{own("DIAL 1?[2J2", refused),
                           own("DIAL " + QString(64, u'5') + "...", dialling)};
        // A NUL would cut the number on its way to the engine (10 dialled
        // for "10\0 02"); no control character means anything in a target.
        QTest::newRow("control characters refused")
            << QList<QByteArray>{QByteArray("DIAL:10\0 02\n", 12),
                                 "DIAL:10\x7f"
                                 "02\n",
                                 "DIAL:10\xc2\x85"
                                 "02\n",
                                 "DIAL:10\t02\n"}
            << QStringList{}
            << QStringList{own("DIAL 10? 02", refused), own("DIAL 10?02", refused),
                           own(QStringLiteral("DIAL 10\u00c2?02"), refused),
                           own("DIAL 10?02", refused)};
    }
    void commands() {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, logged);
        LogCapture log;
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
        QCOMPARE(listenerLines(log), logged);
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

    // At most 16 connections are served at once. A 17th waits, and idle
    // connections are closed 2 s after they were accepted, so 16 senders that
    // never send keep a DIAL out for no longer than that.
    void sixteenIdleThenADial() {
        LogCapture log;
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 1; i <= ClickToCallServer::maxConnections; ++i) {
            idle.push_back(connectHeld(server, i));
            QVERIFY(idle.back());
        }
        QElapsedTimer waited;
        waited.start();
        QTcpSocket dialler;
        dialler.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(dialler.waitForConnected(waitMs));
        sendAll(dialler, "DIAL:1002\n");
        QTest::qWait(300);
        QCOMPARE(server.openConnections(), 16); // the 17th waits its turn
        QCOMPARE(requests.seen, QStringList{});
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen, QStringList{"dial:1002"}, waitMs);
        const qint64 ms = waited.elapsed();
        qInfo("16 idle connections, then a DIAL: delivered after %lld ms", ms);
        QVERIFY2(ms < 2 * ClickToCallServer::connectionLimit.count(),
                 qPrintable(QString::number(ms)));
        for (const auto &socket : idle)
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, waitMs);
        QCOMPARE(listenerLines(log).count(
                     QStringLiteral("closed a connection still open after 2000 ms")),
                 16);
        // The dialler's own connection is held to the limit too, unless it closes.
        QTRY_COMPARE_WITH_TIMEOUT(dialler.state(), QAbstractSocket::UnconnectedState, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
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

    // Only the user's own processes are obeyed. A sender of another user (a
    // child process switched to nobody; needs root) is closed unread, with a
    // log line, so that it holds none of the 16 places.
    void senders_data() {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("logged");
        const QStringList obeyed = {own("SHOW", "showing the window"),
                                    own("DIAL 1002", "dialling")};
        const QStringList ignored = {"refused a connection from another user's process"};
        QTest::newRow("same user")
            << false << int(AF_INET) << QStringList{"show", "dial:1002"} << obeyed;
        QTest::newRow("same user over IPv4-mapped IPv6")
            << false << int(AF_INET6) << QStringList{"show", "dial:1002"} << obeyed;
        QTest::newRow("other user") << true << int(AF_INET) << QStringList{} << ignored;
        QTest::newRow("other user over IPv4-mapped IPv6")
            << true << int(AF_INET6) << QStringList{} << ignored;
    }
    void senders() {
        QFETCH(bool, otherUser);
        QFETCH(int, family);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, logged);
        if (otherUser && geteuid() != 0)
            QSKIP("switching to another user needs root");
        if (family == AF_INET6) {
            const int probe = socket(AF_INET6, SOCK_STREAM, 0);
            if (probe < 0)
                QSKIP("no IPv6 sockets here");
            close(probe);
        }
        LogCapture log;
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        const quint16 port = server.port();
        const int exitCode =
            inChild(otherUser, [=] { return rawSend(family, port, "SHOW\nDIAL:1002\n"); });
        QCOMPARE(exitCode, 0); // the listener closed the connection
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
        settle();
        QCOMPARE(requests.seen, expected);
        QCOMPARE(listenerLines(log), logged);
    }

    // Senders that write and close at once, as scripts and other programs
    // do, are gone before their connection is accepted and cannot be
    // attributed to a user: every DIAL still arrives, offered for the dial
    // field, never dialled; SHOW is carried out.
    void writeAndCloseSenders() {
        LogCapture log;
        ClickToCallServer server(0);
        QVERIFY(server.start());
        Requests requests(server);
        constexpr int senders = 40;
        QStringList sent;
        for (int i = 0; i < senders; ++i) {
            const QByteArray number = QByteArray::number(1000 + i);
            // All of it happens before the listener's loop runs again.
            QVERIFY(rawSendAndClose(server.port(), "DIAL:" + number + "\n"));
            sent.append("offer:" + QString::fromLatin1(number));
        }
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen.size(), senders, 3 * waitMs);
        QStringList seen = requests.seen;
        seen.sort();
        QCOMPARE(seen, sent);
        qInfo("write-and-close senders: %d of %d DIAL offered for the dial field, 0 dialled",
              int(requests.seen.size()), senders);
        const QStringList lines = listenerLines(log);
        QCOMPARE(lines.size(), senders);
        QCOMPARE(lines.first(),
                 "DIAL 1000 from a sender that could not be identified (gone before it was "
                 "accepted): put into the dial field, not dialled");

        // Their connections end with them, not 2 s later.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 1000);
        QVERIFY(!listenerLines(log).join('\n').contains("still open"));
        requests.seen.clear();
        QVERIFY(rawSendAndClose(server.port(), "SHOW\n"));
        QTRY_COMPARE_WITH_TIMEOUT(requests.seen, QStringList{"show"}, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, waitMs);
    }

    // A kernel socket table as the fixture: the listener (uid 1000) on
    // 127.0.0.1:17923, a connection it has accepted, one it has not accepted
    // yet (no inode; kernels before 6.17 show uid 0 there), the senders'
    // ends, a sender gone before acceptance, another user's listener on
    // another port, and IPv6 listeners.
    void socketTable() {
        const std::string tcp =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
            "timeout inode\n"
            "   0: 0100007F:45F3 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 "
            "       0 11111 1 0000000000000000 100 0 0 10 0\n"
            "   1: 0100007F:45F3 0100007F:A000 01 00000000:00000000 00:00000000 00000000  1000 "
            "       0 22222 1 0000000000000000 20 4 30 10 -1\n"
            "   2: 0100007F:A000 0100007F:45F3 01 00000000:00000000 00:00000000 00000000  1001 "
            "       0 33333 1 0000000000000000 20 4 30 10 -1\n"
            "   3: 0100007F:A001 0100007F:45F3 06 00000000:00000000 03:00000E10 00000000     0 "
            "       0 0 3 0000000000000000\n"
            "   4: 0100007F:45F3 0100007F:A002 01 00000000:00000000 00:00000000 00000000     0 "
            "       0 0 1 0000000000000000 20 4 30 10 -1\n"
            "   5: 0100007F:A002 0100007F:45F3 01 00000000:00000000 00:00000000 00000000  1000 "
            "       0 44444 1 0000000000000000 20 4 30 10 -1\n"
            "   6: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 "
            "       0 55555 1 0000000000000000 100 0 0 10 0\n";
        const std::string tcp6 =
            "  sl  local_address                         remote_address                        st "
            "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
            "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
            "00000000:00000000 00:00000000 00000000  1002        0 66666 1 0000000000000000 100 0 "
            "0 10 0\n"
            "   1: 00000000000000000000000001000000:45F3 00000000000000000000000000000000:0000 0A "
            "00000000:00000000 00:00000000 00000000  1003        0 77777 1 0000000000000000 100 0 "
            "0 10 0\n";
        using click_to_call_peer::Endpoint;
        using click_to_call_peer::Owner;
        const Endpoint listener{0x7F000001, 0x45F3};
        const auto ownerOf = [&](const std::string &table, Endpoint self, Endpoint other) {
            return click_to_call_peer::judge(click_to_call_peer::findRow(table, self, other), 1000);
        };
        // The sender's own end decides, not the listener's row with the ends swapped.
        QCOMPARE(ownerOf(tcp, {0x7F000001, 0xA000}, listener), Owner::otherUser);
        QCOMPARE(ownerOf(tcp, {0x7F000001, 0xA002}, listener), Owner::currentUser);
        // Gone before acceptance: lingering, no process; and no row at all.
        QCOMPARE(ownerOf(tcp, {0x7F000001, 0xA001}, listener), Owner::unknown);
        QCOMPARE(ownerOf(tcp, {0x7F000001, 0xA003}, listener), Owner::unknown);
        // The listener's side of a connection it has not accepted yet names
        // root: no witness for the listener's owner.
        QCOMPARE(ownerOf(tcp, listener, {0x7F000001, 0xA002}), Owner::otherUser);
        // The listening sockets are.
        QCOMPARE(click_to_call_peer::listenerOwners(tcp, 0x45F3), std::vector<unsigned long>{1000});
        QCOMPARE(click_to_call_peer::listenerOwners(tcp, 0x1F90), std::vector<unsigned long>{1001});
        QCOMPARE(click_to_call_peer::listenerOwners(tcp6, 0x1F90),
                 std::vector<unsigned long>{1002});
        // An IPv6 listener on ::1 does not take connections to 127.0.0.1.
        QCOMPARE(click_to_call_peer::listenerOwners(tcp6, 0x45F3), std::vector<unsigned long>{});
        QCOMPARE(click_to_call_peer::listenerOwners(tcp, 0xA000), std::vector<unsigned long>{});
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
