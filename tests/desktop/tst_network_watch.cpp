// The watch on the network, with logind and NetworkManager played by objects
// of the test on a private bus that stands in for the system bus: what counts
// as a change, the lines registering again on the stand-in engine once per
// burst, a bus without either service, and the kernel's word on addresses in
// a network namespace of the test's own.
#include "network_watch.h"

#include "service_access.h"
#include "service_fixture.h"
#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString managerService = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString vpnInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");

} // namespace

// One of NetworkManager's active connections, as far as the watch asks.
class StandInActiveConnection : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(bool Vpn READ vpn)

public:
    explicit StandInActiveConnection(bool isVpn) : isVpn(isVpn) {}
    bool vpn() const { return isVpn; }

private:
    bool isVpn;
};

// NetworkManager's root object: its list of active connections.
class StandInManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QList<QDBusObjectPath> ActiveConnections READ activeConnections)

public:
    QList<QDBusObjectPath> active;
    QList<QDBusObjectPath> activeConnections() const { return active; }
};

// logind and NetworkManager on a connection of their own: their names, and
// the signals they send as the computer sleeps and its network changes.
class StandInServices {
public:
    StandInServices(bool login, bool manager)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                            QStringLiteral("services"))) {
        if (login)
            bus.registerService(loginService);
        if (manager) {
            bus.registerObject(managerPath, &root, QDBusConnection::ExportAllProperties);
            bus.registerService(managerService);
        }
    }
    ~StandInServices() {
        bus.unregisterService(loginService);
        bus.unregisterService(managerService);
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
    }

    void prepareForSleep(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        bus.send(signal);
    }
    void propertiesChanged(const QString &interface, const QVariantMap &changes) {
        QDBusMessage signal = QDBusMessage::createSignal(
            managerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << interface << changes << QStringList{};
        bus.send(signal);
    }
    // The active connections become these: path -> whether it is a VPN.
    // announce: NetworkManager says so (else it is how it starts).
    void setActive(const std::map<QString, bool> &paths, bool announce) {
        for (const auto &[path, object] : connections)
            bus.unregisterObject(path);
        connections.clear();
        root.active.clear();
        for (const auto &[path, isVpn] : paths) {
            connections[path] = std::make_unique<StandInActiveConnection>(isVpn);
            bus.registerObject(path, connections[path].get(), QDBusConnection::ExportAllProperties);
            root.active.append(QDBusObjectPath(path));
        }
        if (announce)
            propertiesChanged(managerService, {{QStringLiteral("ActiveConnections"),
                                                QVariant::fromValue(root.active)}});
    }
    void vpnState(const QString &path, uint state) {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, vpnInterface, QStringLiteral("VpnStateChanged"));
        signal << state << uint(0);
        bus.send(signal);
    }

    QDBusConnection bus;

private:
    StandInManager root;
    std::map<QString, std::unique_ptr<StandInActiveConnection>> connections;
};

class TestNetworkWatch : public QObject, private ServiceFixture {
    Q_OBJECT

    static QDBusConnection watchBus() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watch"));
    }

    // What the stand-ins do, one step each: "resume", "sleep", "primary",
    // "other interface", "active <path>:vpn|plain ...", "vpn <state>".
    static void act(StandInServices &services, const QString &step) {
        const QStringList words = step.split(u' ');
        if (step == u"resume") {
            services.prepareForSleep(false);
        } else if (step == u"sleep") {
            services.prepareForSleep(true);
        } else if (step == u"primary") {
            services.propertiesChanged(
                managerService,
                {{QStringLiteral("PrimaryConnection"),
                  QVariant::fromValue(QDBusObjectPath(QStringLiteral("/nm/active/9")))}});
        } else if (step == u"other interface") {
            services.propertiesChanged(
                QStringLiteral("org.freedesktop.NetworkManager.Device"),
                {{QStringLiteral("PrimaryConnection"),
                  QVariant::fromValue(QDBusObjectPath(QStringLiteral("/nm/active/9")))}});
        } else if (words.first() == u"active") {
            services.setActive(activeList(words.mid(1)), true);
        } else if (words.first() == u"vpn") {
            services.vpnState(QStringLiteral("/nm/active/5"), words.at(1).toUInt());
        } else {
            QFAIL(qPrintable(step));
        }
    }
    static std::map<QString, bool> activeList(const QStringList &entries) {
        std::map<QString, bool> paths;
        for (const QString &entry : entries)
            paths[entry.section(u':', 0, 0)] = entry.section(u':', 1) == u"vpn";
        return paths;
    }

private slots:
    void initTestCase() {
        // The private bus stands in for the system bus; the program's own
        // session bus would be no different.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        loadBinding();
    }

    void cleanup() {
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("watch"));
    }

    // Which of the services' signals count as a change of the network. The
    // watch already knows the connections in `startActive` when the steps
    // begin. Each case ends with a resume, so that a case where nothing
    // counts still waits for something.
    void whatCounts_data() {
        QTest::addColumn<QStringList>("startActive");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("changes");
        QTest::newRow("waking") << QStringList{} << QStringList{"resume"} << 1;
        QTest::newRow("going to sleep") << QStringList{} << QStringList{"sleep"} << 0;
        QTest::newRow("a new primary connection") << QStringList{} << QStringList{"primary"} << 1;
        QTest::newRow("another object's properties")
            << QStringList{} << QStringList{"other interface"} << 0;
        QTest::newRow("a VPN comes up")
            << QStringList{"/nm/active/1:plain"}
            << QStringList{"active /nm/active/1:plain /nm/active/5:vpn"} << 1;
        QTest::newRow("a plain connection comes up")
            << QStringList{"/nm/active/1:plain"}
            << QStringList{"active /nm/active/1:plain /nm/active/2:plain"} << 0;
        QTest::newRow("a VPN known from the start goes")
            << QStringList{"/nm/active/1:plain", "/nm/active/5:vpn"}
            << QStringList{"active /nm/active/1:plain"} << 1;
        QTest::newRow("a plain connection goes")
            << QStringList{"/nm/active/1:plain", "/nm/active/2:plain"}
            << QStringList{"active /nm/active/1:plain"} << 0;
        QTest::newRow("the VPN is connected") << QStringList{} << QStringList{"vpn 5"} << 1;
        QTest::newRow("the VPN is disconnected") << QStringList{} << QStringList{"vpn 7"} << 1;
        QTest::newRow("the VPN is still connecting") << QStringList{} << QStringList{"vpn 3"} << 0;
    }
    void whatCounts() {
        QFETCH(QStringList, startActive);
        QFETCH(QStringList, steps);
        QFETCH(int, changes);
        StandInServices services(true, true);
        services.setActive(activeList(startActive), false);
        NetworkWatch watch(watchBus());
        QVERIFY(watch.watchesSleep());
        QVERIFY(watch.watchesNetworkManager());
        QVERIFY(!watch.watchesAddresses());
        QSignalSpy spy(&watch, &NetworkWatch::changed);
        // The watch has read the connections it starts with.
        QTest::qWait(300);
        for (const QString &step : std::as_const(steps))
            act(services, step);
        act(services, QStringLiteral("resume"));
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= changes + 1, 5000);
        QTest::qWait(300); // a change counted twice would arrive by now
        QCOMPARE(spy.count(), changes + 1);
    }

    // Waking tells the engine once; the line shows registering until the
    // engine reports it again. A burst of signals is one change, and a
    // burst after a quiet spell another.
    void linesRegisterAgainOncePerBurst() {
        StandInServices services(true, true);
        NetworkWatch watch(watchBus());
        QVERIFY(startWithLine());
        connect(&watch, &NetworkWatch::changed, service.get(), &SipService::noteNetworkChange);
        QSignalSpy changedSpy(service.get(), &SipService::changed);

        act(services, QStringLiteral("resume"));
        QTRY_COMPARE_WITH_TIMEOUT(fake->callsOf("torvi_network_changed").size(), 1, 5000);
        QCOMPARE(service->accounts().at(0).status, RegistrationStatus::registering);
        QVERIFY(changedSpy.count() > 0);
        fake->pushEvent(EventType::registration, lineId, 1, 200, lineId, "OK");
        WAIT_FOR_DRAIN();
        QCOMPARE(service->accounts().at(0).status, RegistrationStatus::registered);

        // Waking, then NetworkManager settling on a connection and a VPN.
        act(services, QStringLiteral("resume"));
        act(services, QStringLiteral("primary"));
        QTest::qWait(500);
        act(services, QStringLiteral("vpn 5"));
        act(services, QStringLiteral("primary"));
        QTRY_COMPARE_WITH_TIMEOUT(fake->callsOf("torvi_network_changed").size(), 2, 5000);
        QTest::qWait(2500); // longer than a burst's quiet spell
        QCOMPARE(fake->callsOf("torvi_network_changed").size(), 2);
    }

    // Nothing to listen to on the bus: the watch starts, warns of nothing,
    // and turns to the kernel's word on addresses.
    void busWithoutServices() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        NetworkWatch watch(watchBus());
        QVERIFY(!watch.watchesSleep());
        QVERIFY(!watch.watchesNetworkManager());
        QVERIFY(watch.watchesAddresses());
        // No bus at all: the same.
        NetworkWatch without(QDBusConnection(QStringLiteral("no such connection")));
        QVERIFY(!without.watchesSleep());
        QVERIFY(without.watchesAddresses());
    }

    // An address added and one removed, in the test's own network namespace
    // (where only its loopback exists).
    void addressesWithoutNetworkManager() {
        // The interfaces of this process's own network namespace.
        QFile devices(QStringLiteral("/proc/self/net/dev"));
        QVERIFY(devices.open(QIODevice::ReadOnly));
        QStringList interfaces;
        for (const QByteArray &row : devices.readAll().split('\n').mid(2)) {
            if (row.contains(':'))
                interfaces.append(QString::fromLatin1(row.left(row.indexOf(':')).trimmed()));
        }
        if (interfaces != QStringList{QStringLiteral("lo")})
            QSKIP("not in a network namespace of the test's own");
        StandInServices services(true, false);
        NetworkWatch watch(watchBus());
        QVERIFY(watch.watchesSleep());
        QVERIFY(watch.watchesAddresses());
        QSignalSpy spy(&watch, &NetworkWatch::changed);
        const auto ip = [](const QString &verb) {
            return QProcess::execute(QStringLiteral("ip"),
                                     {"address", verb, "198.51.100.7/32", "dev", "lo"});
        };
        if (ip(QStringLiteral("add")) != 0)
            QSKIP("addresses cannot be added here (not root in the namespace)");
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(ip(QStringLiteral("del")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    }
};

QTEST_GUILESS_MAIN(TestNetworkWatch)
#include "tst_network_watch.moc"
