/*
 * Turns signals from logind, NetworkManager and the kernel into one signal, changed(). The
 * constructor subscribes to the services it finds on the bus and opens the netlink socket only
 * when NetworkManager is not watched. Lists of active connections, from the first read or from
 * PropertiesChanged, go to takeActiveConnections, which compares them with active and hands new
 * paths to askWhetherVpn; its replies fill vpns. The announce flag goes along so that VPNs found
 * by the first read are recorded without a changed().
 */
#include "network_watch.h"

#include "torvi_log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cstring>
#include <optional>

#if defined(__linux__)
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");
const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString loginManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString managerService = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString activeInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString vpnInterface = QStringLiteral("org.freedesktop.NetworkManager.VPN.Connection");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// NetworkManager's VPN states that change the routes.
constexpr uint vpnActivated = 5;
constexpr uint vpnDisconnected = 7;

// More active connections than any computer has; the rest of a longer list
// is not looked at.
constexpr qsizetype maxActiveConnections = 256;

// An object-path list as it came over the bus (a QDBusArgument of type
// "ao", alone or inside a variant); empty for anything else.
std::optional<QList<QString>> objectPaths(const QVariant &value) {
    QVariant inner = value;
    if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = inner.value<QDBusArgument>();
    // The signature is checked before anything is extracted. No value differs from an empty list:
    // callers ignore the former, while the latter means that nothing is active and drops every
    // known connection.
    if (argument.currentSignature() != QLatin1String("ao"))
        return std::nullopt;
    QList<QString> paths;
    argument.beginArray();
    // Reads on past the limit so that the array is at its end before endArray: of 300 paths the
    // first 256 are kept and 44 are read and dropped.
    while (!argument.atEnd()) {
        QDBusObjectPath path;
        argument >> path;
        if (paths.size() < maxActiveConnections)
            paths.append(path.path());
    }
    argument.endArray();
    return paths;
}

QDBusMessage propertyRequest(const QString &path, const QString &interface, const QString &name) {
    QDBusMessage request =
        QDBusMessage::createMethodCall(managerService, path, propertiesInterface, "Get");
    request << interface << name;
    return request;
}

} // namespace

NetworkWatch::NetworkWatch(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus)) {
    // this->bus is the member; plain bus here is the parameter, already moved from. Without a
    // connection names stays null, both services count as absent and the constructor goes on to
    // the netlink socket.
    QDBusConnectionInterface *names = this->bus.isConnected() ? this->bus.interface() : nullptr;
    const bool hasLogin = names && names->isServiceRegistered(loginService).value();
    const bool hasManager = names && names->isServiceRegistered(managerService).value();
    if (hasLogin)
        sleepWatched =
            this->bus.connect(loginService, loginPath, loginManager,
                              QStringLiteral("PrepareForSleep"), this, SLOT(sleepPrepared(bool)));
    if (hasManager) {
        managerWatched = this->bus.connect(
            managerService, managerPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
            this, SLOT(managerPropertiesChanged(QString, QVariantMap, QStringList)));
        // The empty path takes the signal from any object of NetworkManager, as each VPN
        // connection has a path of its own.
        this->bus.connect(managerService, QString(), vpnInterface,
                          QStringLiteral("VpnStateChanged"), this,
                          SLOT(vpnStateChanged(uint, uint)));
        readActiveConnections();
    }
    // Tests the subscription and not hasManager, so the socket also steps in when NetworkManager
    // is there but connecting to its signal failed.
    if (!managerWatched)
        openAddressSocket();
    torviLog(QStringLiteral("[Torvi] NetworkWatch: sleep %1, NetworkManager %2, addresses %3")
                 .arg(sleepWatched ? "watched" : "not watched",
                      managerWatched ? "watched" : "not watched",
                      watchesAddresses() ? "watched" : "not watched"));
}

NetworkWatch::~NetworkWatch() {
    // The notifier goes before its descriptor is closed; left to the parent it would be deleted
    // only after this body and watch a closed descriptor meanwhile.
    delete addressNotifier;
#if defined(__linux__)
    if (addressSocket >= 0)
        ::close(addressSocket);
#endif
}

// logind sends PrepareForSleep twice, with true before the sleep and with false after waking; only
// the second is passed on.
void NetworkWatch::sleepPrepared(bool sleeping) {
    if (sleeping)
        return;
    torviLog(QStringLiteral("[Torvi] NetworkWatch: woke from sleep"));
    emit changed();
}

void NetworkWatch::managerPropertiesChanged(const QString &interface, const QVariantMap &changes,
                                            const QStringList &) {
    if (interface != managerService)
        return;
    const auto primary = changes.constFind(QStringLiteral("PrimaryConnection"));
    const auto activeList = changes.constFind(QStringLiteral("ActiveConnections"));
    if (activeList != changes.cend()) {
        if (const auto paths = objectPaths(*activeList))
            takeActiveConnections(*paths, true);
    }
    if (primary != changes.cend()) {
        torviLog(QStringLiteral("[Torvi] NetworkWatch: the primary connection changed"));
        emit changed();
    }
}

void NetworkWatch::vpnStateChanged(uint state, uint) {
    if (state != vpnActivated && state != vpnDisconnected)
        return;
    torviLog(QStringLiteral("[Torvi] NetworkWatch: a VPN %1")
                 .arg(state == vpnActivated ? "came up" : "went"));
    emit changed();
}

void NetworkWatch::readActiveConnections() {
    // As a child of this object the watcher is deleted with it, so a late reply does not reach a
    // destroyed object.
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(
            propertyRequest(managerPath, managerService, QStringLiteral("ActiveConnections"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError())
            return;
        if (const auto paths = objectPaths(reply.argumentAt(0)))
            takeActiveConnections(*paths, false);
    });
}

// A VPN that is no longer active changes the routes at once; one that is new
// is asked about, and counts once NetworkManager says it is a VPN.
void NetworkWatch::takeActiveConnections(const QList<QString> &paths, bool announce) {
    // Example: active holds A and B, now holds B and C. A leaves vpns, C is asked about and B is
    // not touched; changed() follows at once only if A was in vpns and announce is set.
    const QSet<QString> now(paths.cbegin(), paths.cend());
    bool vpnGone = false;
    for (const QString &path : std::as_const(active)) {
        // remove has to stand first: with vpnGone on the left, the second of two VPNs lost
        // together would be skipped by the short circuit and stay in vpns.
        if (!now.contains(path))
            vpnGone = vpns.remove(path) || vpnGone;
    }
    for (const QString &path : now) {
        if (!active.contains(path))
            askWhetherVpn(path, announce);
    }
    // Set after both loops, which need the old list, and before any reply, as those come through
    // the event loop; askWhetherVpn checks there that the path is still active.
    active = now;
    if (vpnGone && announce) {
        torviLog(QStringLiteral("[Torvi] NetworkWatch: a VPN went"));
        emit changed();
    }
}

void NetworkWatch::askWhetherVpn(const QString &path, bool announce) {
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(propertyRequest(path, activeInterface, QStringLiteral("Vpn"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, announce](auto *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // The connection may have ended while the question was on its way; inserting it now would
        // leave a path in vpns that is not in active.
        if (reply.isError() || !active.contains(path))
            return;
        const QVariant value = reply.value().variant();
        // toBool alone would also take a number or a text for true, so the type is tested first.
        if (value.metaType() != QMetaType::fromType<bool>() || !value.toBool())
            return;
        vpns.insert(path);
        if (announce) {
            torviLog(QStringLiteral("[Torvi] NetworkWatch: a VPN came up"));
            emit changed();
        }
    });
}

void NetworkWatch::openAddressSocket() {
#if defined(__linux__)
    // Non-blocking, so that readAddressSocket ends when the socket is empty and does not hang;
    // close-on-exec keeps the descriptor out of programs the phone starts.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        torviLog(QStringLiteral("[Torvi] NetworkWatch: no netlink socket: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) < 0) {
        torviLog(QStringLiteral("[Torvi] NetworkWatch: netlink refused: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        return;
    }
    addressSocket = fd;
    addressNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(addressNotifier, &QSocketNotifier::activated, this, &NetworkWatch::readAddressSocket);
#endif
}

// Takes what waits on the socket, a bounded number of datagrams per wake, and
// announces one change when the kernel added or removed an address. A
// datagram from anyone but the kernel is dropped unread; a lost one (the
// socket's buffer ran over) counts as a change.
void NetworkWatch::readAddressSocket() {
#if defined(__linux__)
    alignas(nlmsghdr) char buffer[8192];
    bool addressChanged = false;
    // What 64 reads leave behind keeps the descriptor readable, so the notifier fires again.
    for (int i = 0; i < 64; ++i) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(addressSocket, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (received < 0) {
            // Reading goes on after ENOBUFS, as datagrams may still wait; other errors end the
            // loop, normally EAGAIN from an empty socket.
            if (errno == ENOBUFS) {
                addressChanged = true;
                continue;
            }
            break;
        }
        if (fromLength != sizeof from || from.nl_family != AF_NETLINK || from.nl_pid != 0)
            continue;
        const size_t size = size_t(received);
        size_t offset = 0;
        while (size - offset >= sizeof(nlmsghdr)) {
            nlmsghdr header;
            std::memcpy(&header, buffer + offset, sizeof header);
            if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - offset)
                break;
            if (header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR)
                addressChanged = true;
            offset += NLMSG_ALIGN(header.nlmsg_len);
        }
    }
    if (addressChanged) {
        torviLog(QStringLiteral("[Torvi] NetworkWatch: an address changed"));
        emit changed();
    }
#endif
}
