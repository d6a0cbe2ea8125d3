// The desktop holding still during a run of calls, on a private session bus
// with stand-in music players (MPRIS) and a stand-in screen saver: which
// players are paused and resumed, and when the screen saver is held off.
#include "call_stillness.h"
#include "idle_inhibitor.h"
#include "media_player_bus.h"
#include "music_pause.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <poll.h>
#include <unistd.h>

// A music player as a desktop's would be: on a connection of its own, its
// Player interface with the playing state, Pause and Play. What the user
// does in it is announced with PropertiesChanged, as players do.
class StandInPlayer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
public:
    StandInPlayer(const QString &name, const QString &status)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "player-" + name)),
          status(status) {
        bus.registerObject("/org/mpris/MediaPlayer2", this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        bus.registerService("org.mpris.MediaPlayer2." + name);
    }
    ~StandInPlayer() override { QDBusConnection::disconnectFromBus(bus.name()); }

    QString playbackStatus() const { return status; }
    // What the user does in the player's own window.
    void userSets(const QString &next) {
        status = next;
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player")
               << QVariantMap{{"PlaybackStatus", next}} << QStringList{};
        bus.send(signal);
    }

    QStringList pressed;

public slots:
    void Pause() {
        pressed << "Pause";
        if (status == "Playing")
            userSets("Paused");
    }
    void Play() {
        pressed << "Play";
        userSets("Playing");
    }

private:
    QDBusConnection bus;
    QString status;
};

// The desktop's screen saver: hands out cookies and records what it is asked.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    StandInScreenSaver()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "screen-saver")) {
        bus.registerObject("/org/freedesktop/ScreenSaver", this, QDBusConnection::ExportAllSlots);
        bus.registerService("org.freedesktop.ScreenSaver");
    }
    ~StandInScreenSaver() override { QDBusConnection::disconnectFromBus(bus.name()); }

    QStringList asked;

public slots:
    uint Inhibit(const QString &app, const QString &why) {
        // A reason is what the desktop shows of the inhibition.
        asked << QStringLiteral("Inhibit(%1)").arg(why.isEmpty() ? "no reason" : app);
        return ++lastCookie;
    }
    void UnInhibit(uint cookie) { asked << QStringLiteral("UnInhibit(%1)").arg(cookie); }

private:
    QDBusConnection bus;
    uint lastCookie = 40;
};

// logind's manager as far as idle locks go: Inhibit hands out one end of a
// pipe, whose other end the test keeps to see when the lock is given up.
class StandInLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    StandInLogin() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "login1")) {
        bus.registerObject("/org/freedesktop/login1", this, QDBusConnection::ExportAllSlots);
        bus.registerService("org.freedesktop.login1");
    }
    ~StandInLogin() override {
        QDBusConnection::disconnectFromBus(bus.name());
        if (kept >= 0)
            ::close(kept);
    }

    QStringList asked;
    int kept = -1; // the end that tells when every holder closed theirs

    // Whether a holder still has the lock.
    bool locked() const {
        pollfd p{kept, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &,
                                    const QString &mode) {
        asked << QStringLiteral("Inhibit(%1, %2, %3)").arg(what, who, mode);
        int ends[2];
        if (::pipe(ends) != 0)
            return {};
        if (kept >= 0)
            ::close(kept);
        kept = ends[0];
        QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return handed;
    }

private:
    QDBusConnection bus;
};

class TestCallStillness : public QObject, private ServiceFixture {
    Q_OBJECT

    std::unique_ptr<ThrowawayHome> home;
    std::unique_ptr<MusicPause> music;
    std::unique_ptr<IdleInhibitor> idle;
    std::unique_ptr<CallStillness> stillness;

    // No system bus in the test: logind is not there.
    static QDBusConnection noSystemBus() {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "none");
    }

    void endCall(int id) {
        fake->pushEvent(EventType::callState, id, CallState::disconnected, 200, 0, "OK");
        WAIT_FOR_DRAIN();
    }

private slots:
    void initTestCase() { loadBinding(); }

    void init() {
        home = std::make_unique<ThrowawayHome>();
        QVERIFY(startWithLine());
        music = std::make_unique<MusicPause>();
        idle = std::make_unique<IdleInhibitor>(QDBusConnection::sessionBus(), noSystemBus());
        stillness = std::make_unique<CallStillness>(*service, music.get(), idle.get());
    }

    void cleanup() {
        stillness.reset();
        idle.reset();
        music.reset();
        service.reset();
        home.reset();
    }

    // Players are paused once a call is talked on, not while it rings, and
    // only those that played; at the end only those still paused by us play
    // again.
    void musicHoldsForTheCall_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("userDuringCall");
        QTest::addColumn<QStringList>("pressed");
        QTest::addColumn<QString>("after");
        QTest::newRow("playing") << "Playing" << QStringList{} << QStringList{"Pause", "Play"}
                                 << "Playing";
        QTest::newRow("paused by the user")
            << "Paused" << QStringList{} << QStringList{} << "Paused";
        QTest::newRow("stopped") << "Stopped" << QStringList{} << QStringList{} << "Stopped";
        QTest::newRow("resumed by the user")
            << "Playing" << QStringList{"Playing"} << QStringList{"Pause"} << "Playing";
        QTest::newRow("resumed and paused again by the user")
            << "Playing" << QStringList{"Playing", "Paused"} << QStringList{"Pause"} << "Paused";
    }

    void musicHoldsForTheCall() {
        QFETCH(QString, before);
        QFETCH(QStringList, userDuringCall);
        QFETCH(QStringList, pressed);
        QFETCH(QString, after);
        StandInPlayer player("music", before);
        incoming(1, "<sip:2000@pbx>");
        QTest::qWait(200);
        QCOMPARE(player.pressed, QStringList{}); // ringing: the music goes on
        confirm(1);
        if (pressed.isEmpty()) {
            QTest::qWait(300);
        } else {
            QTRY_COMPARE(player.pressed, QStringList{"Pause"});
            QTRY_COMPARE(int(music->pausedByUs().size()), 1);
        }
        for (const QString &status : userDuringCall)
            player.userSets(status);
        const int stillOurs = pressed.contains("Pause") && userDuringCall.isEmpty() ? 1 : 0;
        QTRY_COMPARE(int(music->pausedByUs().size()), stillOurs);
        endCall(1);
        QTest::qWait(300);
        QTRY_COMPARE(player.pressed, pressed);
        QCOMPARE(player.playbackStatus(), after);
    }

    // Two players, one playing and one paused, and a second call during the
    // run: the playing one is paused once and resumed once at the very end.
    // The phone's own player, which plays while a call is up, is not paused:
    // its Pause would hang up.
    void musicHoldsForTheWholeRun() {
        MediaPlayerBus ownPlayer;
        QSignalSpy hangUps(&ownPlayer, &MediaPlayerBus::hangUpRequested);
        ownPlayer.setCall(MediaPlayerBus::CallPhase::inCall, "2000");
        QVERIFY(ownPlayer.onBus());
        StandInPlayer playing("radio", "Playing");
        StandInPlayer paused("podcasts", "Paused");
        incoming(1, "<sip:2000@pbx>");
        confirm(1);
        QTRY_COMPARE(playing.pressed, QStringList{"Pause"});
        incoming(2, "<sip:2001@pbx>");
        confirm(2);
        endCall(1);
        QTest::qWait(300);
        QCOMPARE(playing.pressed, QStringList{"Pause"});
        endCall(2);
        QTRY_COMPARE(playing.pressed, (QStringList{"Pause", "Play"}));
        QCOMPARE(paused.pressed, QStringList{});
        QCOMPARE(hangUps.count(), 0);
    }

    // Quitting during a call gives the music back.
    void musicPlaysAgainOnQuit() {
        StandInPlayer player("music", "Playing");
        incoming(1, "<sip:2000@pbx>");
        confirm(1);
        QTRY_COMPARE(int(music->pausedByUs().size()), 1);
        stillness.reset();
        music.reset();
        QTRY_COMPARE(player.pressed, (QStringList{"Pause", "Play"}));
        QCOMPARE(player.playbackStatus(), QString("Playing"));
    }

    // The screen saver is held off from the first call of a run to the end of
    // the last, and given back when the program goes during a call.
    void screenSaverHeldForTheRun() {
        StandInScreenSaver saver;
        incoming(1, "<sip:2000@pbx>");
        QTRY_COMPARE(saver.asked, QStringList{"Inhibit(Halvora Torvi)"});
        QTRY_VERIFY(idle->held());
        incoming(2, "<sip:2001@pbx>");
        endCall(1);
        QTest::qWait(200);
        QCOMPARE(saver.asked, QStringList{"Inhibit(Halvora Torvi)"});
        endCall(2);
        QTRY_COMPARE(saver.asked, (QStringList{"Inhibit(Halvora Torvi)", "UnInhibit(41)"}));
        QVERIFY(!idle->held());

        // Quitting during a call.
        incoming(3, "<sip:2000@pbx>");
        QTRY_VERIFY(idle->held());
        stillness.reset();
        idle.reset();
        QTRY_COMPARE(saver.asked, (QStringList{"Inhibit(Halvora Torvi)", "UnInhibit(41)",
                                               "Inhibit(Halvora Torvi)", "UnInhibit(42)"}));
    }

    // No screen saver, but logind: its idle lock is held for the run.
    void logindWhereNoScreenSaver() {
        StandInLogin login;
        // logind's bus as the inhibitor sees it: a connection of its own.
        idle = std::make_unique<IdleInhibitor>(
            QDBusConnection::sessionBus(),
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "as-system-bus"));
        stillness = std::make_unique<CallStillness>(*service, music.get(), idle.get());
        incoming(1, "<sip:2000@pbx>");
        QTRY_VERIFY(idle->held());
        QCOMPARE(login.asked, QStringList{"Inhibit(idle, Halvora Torvi, block)"});
        QVERIFY(login.locked());
        endCall(1);
        QVERIFY(!idle->held());
        QTRY_VERIFY(!login.locked());
    }

    // A desktop without screen saver and without music players: calls go on
    // as before.
    void nothingToHoldStill() {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            "org.freedesktop.ScreenSaver"));
        incoming(1, "<sip:2000@pbx>");
        confirm(1);
        QTest::qWait(300);
        QVERIFY(!idle->held());
        QVERIFY(music->pausedByUs().isEmpty());
        endCall(1);
        QVERIFY(service->calls().isEmpty());
        QVERIFY(!idle->held());
    }
};

QTEST_MAIN(TestCallStillness)
#include "tst_call_stillness.moc"
