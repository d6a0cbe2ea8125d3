#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QSocketNotifier;

// Tells when the computer's way onto the network may have changed, so that
// the lines register again at once instead of when their registration runs
// out: the computer woke from sleep (logind), NetworkManager's primary
// connection changed, a VPN came up or went. Without NetworkManager on the
// bus, the kernel's own word on addresses added and removed (Linux netlink)
// takes its place. Without any of them the watch says nothing, and fails
// nothing.
//
// Bursts are passed on as they come; the listener smooths them.
class NetworkWatch : public QObject {
    Q_OBJECT

public:
    // bus: the system bus in the program, a private one in tests.
    explicit NetworkWatch(QDBusConnection bus, QObject *parent = nullptr);
    ~NetworkWatch() override;

    // What it listens to, for the log and the tests.
    bool watchesSleep() const { return sleepWatched; }
    bool watchesNetworkManager() const { return managerWatched; }
    bool watchesAddresses() const { return addressSocket >= 0; }

signals:
    void changed();

private slots:
    void sleepPrepared(bool sleeping);
    void managerPropertiesChanged(const QString &interface, const QVariantMap &changes,
                                  const QStringList &invalidated);
    void vpnStateChanged(uint state, uint reason);

private:
    void takeActiveConnections(const QList<QString> &paths, bool announce);
    void askWhetherVpn(const QString &path, bool announce);
    void readActiveConnections();
    void openAddressSocket();
    void readAddressSocket();

    QDBusConnection bus;
    bool sleepWatched = false;
    bool managerWatched = false;
    // NetworkManager's active connections as last reported, and those that
    // are VPNs.
    QSet<QString> active;
    QSet<QString> vpns;
    int addressSocket = -1;
    QSocketNotifier *addressNotifier = nullptr;
};
