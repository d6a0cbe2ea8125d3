// The phone as a media player on a private session bus, seen from a
// connection of the test's own as a desktop's media applet sees it: when the
// player is on the bus, what it shows, what it announces, and what the
// buttons do.
#include "media_player_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Phase = MediaPlayerBus::CallPhase;

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2.halvora_torvi");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Which of the player's requests a button is expected to make.
enum class Request { none, answer, reject, hangUp, raise };

// The D-Bus type a value arrived with.
QString signatureOf(const QVariant &value) {
    // QtDBus leaves nested containers, such as the a{sv} of Metadata, packed in a QDBusArgument.
    // The metatype then says nothing about the content, so the argument itself is asked, which
    // reads nothing out of it.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    // Values already unpacked map back from their Qt type: bool gives "b", double "d", qlonglong
    // "x", QStringList "as". A type D-Bus does not know gives an empty string, which matches no
    // expected signature.
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

} // namespace

// Lets the enum travel through QTest columns and QFETCH. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Request)

// PropertiesChanged as the applet's connection receives it.
class ChangeRecorder : public QObject {
    Q_OBJECT
public:
    // The signal's third argument, the names of invalidated properties, is dropped. A property
    // announced only that way still adds an entry here but is absent from changed.
    struct Change {
        QString interface;
        QVariantMap changed;
    };
    QList<Change> changes;

public slots:
    // connectChanges names this slot by a string, so its parameter types must stay in step with
    // the SLOT text there. A mismatch compiles and only shows as a failed connect at run time.
    void take(const QString &interface, const QVariantMap &changed, const QStringList &) {
        changes.append({interface, changed});
    }
};

// Two connections of one process take part: the player is on the default session bus connection
// and the applet on a named one, so calls between them pass through the bus daemon. QTest runs
// each private slot with a _data partner once per row, with init and cleanup around every run.
class TestMediaPlayerBus : public QObject {
    Q_OBJECT

private:
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    // Holds a player from init to cleanup. A test may reset it earlier, since resetting an empty
    // pointer does nothing.
    std::unique_ptr<MediaPlayerBus> player;

    // A call from the applet through the bus daemon, waited for with the
    // event loop running so that the player in this process can answer.
    // Signals the player sent before the reply have been delivered on return.
    QDBusMessage roundTrip(const QDBusMessage &call) {
        // A blocking call would stop the event loop that the player needs to answer. The call's
        // own limit of 5000 ms is shorter than the 10000 ms wait, so a call that gets no reply
        // normally ends as an error message before the wait gives up.
        QDBusPendingCall pending = client.asyncCall(call, 5000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
            return {}; // no answer: an invalid message
        // The wait can end as soon as the reply is in, while slot calls for signals that came
        // before it are still queued. This turn of the loop runs them, and changesAnnounced counts
        // on that when it expects no signal.
        QCoreApplication::processEvents();
        return pending.reply();
    }

    QDBusMessage callPlayer(const QString &interface, const QString &method,
                            const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, interface, method);
        // Arguments go out with the D-Bus type of their Qt type, so rows must hold exactly the
        // type the method takes.
        call.setArguments(arguments);
        return roundTrip(call);
    }

    QVariant property(const QString &interface, const QString &name) {
        const QDBusMessage reply =
            callPlayer(propertiesInterface, QStringLiteral("Get"), {interface, name});
        // A failed call becomes an invalid QVariant, so the caller's comparison fails instead of
        // reading an argument that is not there.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns its value wrapped in a D-Bus variant; this takes the wrapper off, leaving a
        // plain value or, for containers, a QDBusArgument.
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QVariantMap metadata() {
        // An invalid variant from a failed Get casts to an empty map, so every lookup in it gives
        // an invalid value.
        return qdbus_cast<QVariantMap>(property(playerInterface, QStringLiteral("Metadata")));
    }

    QString trackId() {
        const QVariant id = metadata().value(QStringLiteral("mpris:trackid"));
        // MPRIS gives the track id the type object path. An id sent as a plain string counts as
        // missing here, so the tests that need a track fail on it.
        return id.metaType() == QMetaType::fromType<QDBusObjectPath>()
                   ? id.value<QDBusObjectPath>().path()
                   : QString();
    }

    QString nameOwner() {
        // Blocking is fine here, because the bus daemon answers and not the player in this
        // process. The result is the owner's unique connection name; the error for a name without
        // an owner becomes an empty string.
        const QDBusReply<QString> owner = client.interface()->serviceOwner(busName);
        return owner.isValid() ? owner.value() : QString();
    }

    bool connectChanges(ChangeRecorder &recorder) {
        // The result is false when the slot is not found. QtDBus drops the connection when the
        // recorder is destroyed, so a recorder local to a test needs no disconnect.
        const bool connected = client.connect(busName, objectPath, propertiesInterface,
                                              QStringLiteral("PropertiesChanged"), &recorder,
                                              SLOT(take(QString, QVariantMap, QStringList)));
        // A round trip to the bus daemon: the match rule is in place after it.
        nameOwner();
        return connected;
    }

private slots:
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    // Every row starts with a new player that has had no call, so neither the phase nor the track
    // of an earlier row carries over.
    void init() { player = std::make_unique<MediaPlayerBus>(); }

    void cleanup() { player.reset(); }

    void buttons_data() {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<Request>("expected");

        const QString mpris = playerInterface;
        const QVariantList none;
        // A ringing call is shown as a paused track, so starting playback means answering and
        // Pause has nothing to act on.
        QTest::newRow("ringing: PlayPause answers")
            << Phase::ringing << mpris << "PlayPause" << none << Request::answer;
        QTest::newRow("ringing: Play answers")
            << Phase::ringing << mpris << "Play" << none << Request::answer;
        QTest::newRow("ringing: Stop rejects")
            << Phase::ringing << mpris << "Stop" << none << Request::reject;
        QTest::newRow("ringing: Pause does nothing")
            << Phase::ringing << mpris << "Pause" << none << Request::none;
        // A call in progress is shown as playing, so the roles turn round: PlayPause and Pause end
        // it and Play has nothing to do. Stop ends the call in both phases, as a rejection while
        // ringing and a hang-up afterwards.
        QTest::newRow("in a call: PlayPause hangs up")
            << Phase::inCall << mpris << "PlayPause" << none << Request::hangUp;
        QTest::newRow("in a call: Pause hangs up")
            << Phase::inCall << mpris << "Pause" << none << Request::hangUp;
        QTest::newRow("in a call: Stop hangs up")
            << Phase::inCall << mpris << "Stop" << none << Request::hangUp;
        QTest::newRow("in a call: Play does nothing")
            << Phase::inCall << mpris << "Play" << none << Request::none;

        // What a call has no use for does nothing in either phase; Raise
        // shows the window in both.
        struct PhaseRow {
            const char *name;
            Phase phase;
        };
        // Seven methods in two phases give fourteen rows, named like "ringing: Next" and "in a
        // call: Next".
        for (const PhaseRow &p :
             {PhaseRow{"ringing", Phase::ringing}, PhaseRow{"in a call", Phase::inCall}}) {
            // The phase column is already filled on return, so the caller streams the other four
            // in column order. The return type is spelled out because auto would deduce a copy,
            // and QTestData cannot be copied.
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", p.name, what) << p.phase;
            };
            row("Next") << mpris << "Next" << none << Request::none;
            row("Previous") << mpris << "Previous" << none << Request::none;
            // MPRIS counts in microseconds, so this is five seconds forward. Without the qlonglong
            // the number would go out as a 32-bit "i", not the "x" that Seek takes.
            row("Seek") << mpris << "Seek" << QVariantList{qlonglong(5'000'000)} << Request::none;
            row("SetPosition") << mpris << "SetPosition"
                               << QVariantList{QVariant::fromValue(QDBusObjectPath(
                                                   QStringLiteral("/io/halvora/torvi/call/1"))),
                                               qlonglong(0)}
                               << Request::none;
            row("OpenUri") << mpris << "OpenUri" << QVariantList{QStringLiteral("tel:+3581234")}
                           << Request::none;
            row("Quit") << rootInterface << "Quit" << none << Request::none;
            row("Raise") << rootInterface << "Raise" << none << Request::raise;
        }
    }

    void buttons() {
        QFETCH(Phase, phase);
        QFETCH(QString, interface);
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(Request, expected);

        player->setCall(phase, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(player->onBus());
        // The spies are made after setCall, so they count only what the button sets off.
        QSignalSpy answer(player.get(), &MediaPlayerBus::answerRequested);
        QSignalSpy reject(player.get(), &MediaPlayerBus::rejectRequested);
        QSignalSpy hangUp(player.get(), &MediaPlayerBus::hangUpRequested);
        QSignalSpy raise(player.get(), &MediaPlayerBus::raiseRequested);

        // The reply comes after the player has handled the call.
        const QDBusMessage reply = callPlayer(interface, method, arguments);
        // A button that does nothing must still get a normal reply. An error here would mean that
        // the method is missing or its arguments do not fit, which the zero counts below could not
        // tell from a button ignored on purpose.
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));

        // All four requests are counted in every row. For "in a call: Stop hangs up" the counts
        // must be 0, 0, 1, 0, so a second hang-up or a stray reject fails too.
        QCOMPARE(answer.count(), expected == Request::answer ? 1 : 0);
        QCOMPARE(reject.count(), expected == Request::reject ? 1 : 0);
        QCOMPARE(hangUp.count(), expected == Request::hangUp ? 1 : 0);
        QCOMPARE(raise.count(), expected == Request::raise ? 1 : 0);
    }

    // Every property the two interfaces have, as an applet reads them with
    // GetAll: present, with the D-Bus type the interfaces give them.
    void properties_data() {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QVariant>("value"); // none where it depends on the call

        // The property name doubles as the row name, which works because no name occurs in both
        // interfaces.
        const auto row = [](const QString &interface, const char *name, const char *signature,
                            const QVariant &value) {
            QTest::newRow(name) << interface << QString::fromLatin1(name)
                                << QString::fromLatin1(signature) << value;
        };
        row(rootInterface, "CanQuit", "b", false);
        row(rootInterface, "CanRaise", "b", true);
        row(rootInterface, "HasTrackList", "b", false);
        row(rootInterface, "Identity", "s", QStringLiteral("Halvora Torvi"));
        row(rootInterface, "DesktopEntry", "s", QStringLiteral("io.halvora.torvi"));
        row(rootInterface, "SupportedUriSchemes", "as", QStringList());
        row(rootInterface, "SupportedMimeTypes", "as", QStringList());
        // Holds for the ringing call that properties() sets up; a call in progress would give
        // "Playing".
        row(playerInterface, "PlaybackStatus", "s", QStringLiteral("Paused"));
        // The map carries the track id, which differs from call to call, so only its type is
        // checked.
        row(playerInterface, "Metadata", "a{sv}", QVariant());
        row(playerInterface, "Rate", "d", 1.0);
        row(playerInterface, "MinimumRate", "d", 1.0);
        row(playerInterface, "MaximumRate", "d", 1.0);
        row(playerInterface, "Volume", "d", 1.0);
        row(playerInterface, "Position", "x", qlonglong(0));
        row(playerInterface, "CanGoNext", "b", false);
        row(playerInterface, "CanGoPrevious", "b", false);
        row(playerInterface, "CanPlay", "b", true);
        row(playerInterface, "CanPause", "b", true);
        row(playerInterface, "CanSeek", "b", false);
        row(playerInterface, "CanControl", "b", true);
    }

    void properties() {
        QFETCH(QString, interface);
        QFETCH(QString, name);
        QFETCH(QString, signature);
        QFETCH(QVariant, value);

        player->setCall(Phase::ringing, QStringLiteral("Ayşe Yılmaz"));
        const QDBusMessage reply =
            callPlayer(propertiesInterface, QStringLiteral("GetAll"), {interface});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        // value(0) gives an invalid variant if the reply has no arguments; the map is then empty
        // and the next check fails without a crash.
        const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        QVERIFY2(all.contains(name), qPrintable(all.keys().join(' ')));
        // The type needs its own check, because QVariant compares numbers across types: an int 0
        // would equal the expected qlonglong 0 for Position.
        QCOMPARE(signatureOf(all.value(name)), signature);
        if (value.isValid())
            QCOMPARE(all.value(name), value);
    }

    // On the bus only while there is a call; the call as a paused track while
    // it rings and a playing one while it is in progress.
    void presence() {
        // The player is expected on the process's default connection, so the owner of the name
        // must be this unique name and not the applet's.
        const QString playerConnection = QDBusConnection::sessionBus().baseService();
        QVERIFY(!player->onBus());
        QCOMPARE(nameOwner(), QString());

        player->setCall(Phase::ringing, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(player->onBus());
        QCOMPARE(nameOwner(), playerConnection);
        QCOMPARE(property(rootInterface, QStringLiteral("Identity")),
                 QVariant(QStringLiteral("Halvora Torvi")));
        QCOMPARE(property(playerInterface, QStringLiteral("PlaybackStatus")),
                 QVariant(QStringLiteral("Paused")));
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")),
                 QVariant(QStringLiteral("Ayşe Yılmaz")));
        QVERIFY(!trackId().isEmpty());

        player->setCall(Phase::inCall, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(player->onBus());
        QCOMPARE(property(playerInterface, QStringLiteral("PlaybackStatus")),
                 QVariant(QStringLiteral("Playing")));

        player->setCall(Phase::none, QString());
        QVERIFY(!player->onBus());
        QCOMPARE(nameOwner(), QString());
        // The object has gone with the name: not even the connection's own
        // address reaches it.
        QDBusMessage direct = QDBusMessage::createMethodCall(
            playerConnection, objectPath, propertiesInterface, QStringLiteral("Get"));
        direct << playerInterface << QStringLiteral("PlaybackStatus");
        // The default connection is still open, so its unique name is still a valid destination;
        // the error shows that nothing answers at the path any more.
        QCOMPARE(roundTrip(direct).type(), QDBusMessage::ErrorMessage);
    }

    void leavesTheBusWhenDestroyed() {
        player->setCall(Phase::inCall, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(!nameOwner().isEmpty());
        // The call is still in progress here, so the destructor alone has to give up the name,
        // with no setCall(Phase::none) before it.
        player.reset();
        QCOMPARE(nameOwner(), QString());
    }

    // One track per call: the answer keeps the ringing call's track, the next
    // call is another.
    void trackPerCall() {
        player->setCall(Phase::ringing, QStringLiteral("Ayşe Yılmaz"));
        const QString ringingTrack = trackId();
        QVERIFY(ringingTrack.startsWith(QStringLiteral("/io/halvora/torvi/call/")));
        player->setCall(Phase::inCall, QStringLiteral("Ayşe Yılmaz"));
        QCOMPARE(trackId(), ringingTrack);
        player->setCall(Phase::none, QString());
        // The label is the same as before and this call never rang, so the new track has to come
        // from the gap between the calls, not from a new name or from ringing.
        player->setCall(Phase::inCall, QStringLiteral("Ayşe Yılmaz"));
        const QString nextTrack = trackId();
        QVERIFY(!nextTrack.isEmpty());
        QVERIFY(nextTrack != ringingTrack);
    }

    // What a change of the call announces with PropertiesChanged; nothing
    // when nothing changed.
    void changesAnnounced_data() {
        QTest::addColumn<Phase>("fromPhase");
        QTest::addColumn<QString>("fromLabel");
        QTest::addColumn<Phase>("toPhase");
        QTest::addColumn<QString>("toLabel");
        QTest::addColumn<QString>("status"); // empty: not announced
        QTest::addColumn<QString>("title");  // empty: not announced

        const QString ayse = QStringLiteral("Ayşe Yılmaz");
        const QString number = QStringLiteral("+90 532 111 22 33");
        QTest::newRow("answered") << Phase::ringing << ayse << Phase::inCall << ayse << "Playing"
                                  << "";
        // The phase stays ringing, so the status must be left out and only Metadata announced.
        QTest::newRow("caller found in the phone book")
            << Phase::ringing << number << Phase::ringing << ayse << "" << ayse;
        // Both parts change in one setCall and must arrive in one signal, not two.
        QTest::newRow("answered, caller found")
            << Phase::ringing << number << Phase::inCall << ayse << "Playing" << ayse;
        QTest::newRow("back to ringing")
            << Phase::inCall << ayse << Phase::ringing << ayse << "Paused"
            << "";
        QTest::newRow("nothing changed") << Phase::inCall << ayse << Phase::inCall << ayse << ""
                                         << "";
    }

    void changesAnnounced() {
        QFETCH(Phase, fromPhase);
        QFETCH(QString, fromLabel);
        QFETCH(Phase, toPhase);
        QFETCH(QString, toLabel);
        QFETCH(QString, status);
        QFETCH(QString, title);

        player->setCall(fromPhase, fromLabel);
        // Taken before the change, so that the announced metadata can be checked to belong to the
        // same track: a new label is not a new call.
        const QString track = trackId();
        ChangeRecorder recorder;
        // The recorder is connected only after the first setCall, so what the player announces on
        // appearing is not counted.
        QVERIFY(connectChanges(recorder));

        player->setCall(toPhase, toLabel);
        // Whatever the player announced arrives before the answer to this.
        QCOMPARE(property(playerInterface, QStringLiteral("PlaybackStatus")).toString(),
                 toPhase == Phase::ringing ? QStringLiteral("Paused") : QStringLiteral("Playing"));

        if (status.isEmpty() && title.isEmpty()) {
            QCOMPARE(recorder.changes.size(), 0);
            return;
        }
        QCOMPARE(recorder.changes.size(), 1);
        const ChangeRecorder::Change &change = recorder.changes.constFirst();
        QCOMPARE(change.interface, playerInterface);
        // Checked both ways: a property that changed must be in the signal, and one that did not
        // must be absent.
        QCOMPARE(change.changed.contains(QStringLiteral("PlaybackStatus")), !status.isEmpty());
        QCOMPARE(change.changed.contains(QStringLiteral("Metadata")), !title.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(change.changed.value(QStringLiteral("PlaybackStatus")).toString(), status);
        if (!title.isEmpty()) {
            const QVariantMap announced =
                qdbus_cast<QVariantMap>(change.changed.value(QStringLiteral("Metadata")));
            QCOMPARE(announced.value(QStringLiteral("xesam:title")).toString(), title);
            QCOMPARE(
                announced.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                track);
        }
    }

    // The label is data: what the phone shows as the caller goes out as it is.
    void labelGoesOutAsIs_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("markup") << QStringLiteral("<b>Ayşe</b> <a href=\"x\">call</a>");
        QTest::newRow("entities") << QStringLiteral("Tom &amp; Jerry & Co &lt;");
        // The %1 and %s would be altered if the label were ever used as a format string on its way
        // out.
        QTest::newRow("quotes and backslash") << QStringLiteral("\"O'Brien\" \\ %1 %s");
        // Holds the invisible right-to-left override and its end mark, and an emoji that takes two
        // UTF-16 units, so stripping or cutting by character would show.
        QTest::newRow("right to left and emoji")
            << QStringLiteral("\u202Eمرحبا\u202C 📞 +358 40 123");
        QTest::newRow("line break") << QStringLiteral("first\nsecond");
        QTest::newRow("empty") << QString();
    }

    void labelGoesOutAsIs() {
        QFETCH(QString, label);
        player->setCall(Phase::ringing, label);
        const QVariant title = metadata().value(QStringLiteral("xesam:title"));
        // In the "empty" row a missing title would also read as an empty string. The type tells
        // the two apart: an empty title must still be sent as a string.
        QCOMPARE(signatureOf(title), QStringLiteral("s"));
        QCOMPARE(title.toString(), label);
    }

    // Another program holds the name: the phone goes on without the buttons,
    // and takes the name for a later call once it is free.
    void nameHeldElsewhere() {
        const QString holderName = QStringLiteral("holder");
        QDBusConnection holder =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, holderName);
        QVERIFY(holder.registerService(busName));

        // Has to be set up before the setCall that logs, and the test fails if no such message
        // comes. The bus name is escaped because its dots would otherwise match any character.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^\\[Torvi\\] media keys: .*%1")
                                                    .arg(QRegularExpression::escape(busName))));
        player->setCall(Phase::ringing, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(!player->onBus());
        QCOMPARE(nameOwner(), holder.baseService());
        // Without the name the object must not stay registered either, or it could still be
        // reached through the connection's unique name.
        QCOMPARE(QDBusConnection::sessionBus().objectRegisteredAt(objectPath), nullptr);
        player->setCall(Phase::inCall, QStringLiteral("Ayşe Yılmaz"));
        QVERIFY(!player->onBus());
        // The call ends before the name is freed, so the setCall below starts a new call, and that
        // is when the player has to try for the name again.
        player->setCall(Phase::none, QString());

        QVERIFY(holder.unregisterService(busName));
        QDBusConnection::disconnectFromBus(holderName);
        player->setCall(Phase::ringing, QStringLiteral("Bob"));
        QVERIFY(player->onBus());
        QCOMPARE(nameOwner(), QDBusConnection::sessionBus().baseService());
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Bob"));
    }
};

// Creates the application object before the test object, whose client member connects to the bus
// as it is constructed. The moc file is included below because the Q_OBJECT classes are defined in
// this source file and not in a header.
QTEST_MAIN(TestMediaPlayerBus)
#include "tst_media_player_bus.moc"
