// The Secret Service's own signals: CollectionChanged on the service object
// whenever a collection is locked or unlocked, and the collection's
// PropertiesChanged with its new "Locked" value. Only what can be an unlock
// is passed on; the service's answer is not trusted beyond that, since all
// that follows is a new request for the key, which checks for itself.
#include "keyring_watch.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");

// A burst of signals is told once, this long after its last one.
constexpr int settleMs = 150;

} // namespace

// The receiver of the bus signals, kept out of the header: its slots carry
// the bus's types.
class KeyringListener : public QObject {
    Q_OBJECT
public:
    explicit KeyringListener(KeyringWatch &watch) : bus(QDBusConnection::sessionBus()) {
        settle.setSingleShot(true);
        settle.setInterval(settleMs);
        connect(&settle, &QTimer::timeout, &watch, &KeyringWatch::mayHaveOpened);
        if (!bus.isConnected())
            return;
        bus.connect(secretsService, QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"),
                    QStringLiteral("CollectionChanged"), this,
                    SLOT(collectionChanged(QDBusObjectPath)));
        // Any object of the service: the vault key may be in any collection.
        bus.connect(secretsService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

    ~KeyringListener() override {
        if (!bus.isConnected())
            return;
        bus.disconnect(secretsService, QStringLiteral("/org/freedesktop/secrets"),
                       QStringLiteral("org.freedesktop.Secret.Service"),
                       QStringLiteral("CollectionChanged"), this,
                       SLOT(collectionChanged(QDBusObjectPath)));
        bus.disconnect(secretsService, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

private slots:
    void collectionChanged(const QDBusObjectPath &) { settle.start(); }

    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated) {
        if (interface != collectionInterface)
            return;
        const auto locked = changed.constFind(QStringLiteral("Locked"));
        const bool mayBeOpen = (locked != changed.constEnd() && !locked->toBool()) ||
                               invalidated.contains(QStringLiteral("Locked"));
        if (mayBeOpen)
            settle.start();
    }

private:
    QDBusConnection bus;
    QTimer settle;
};

struct KeyringWatch::Platform {
    explicit Platform(KeyringWatch &watch) : listener(watch) {}
    KeyringListener listener;
};

KeyringWatch::KeyringWatch(QObject *parent)
    : QObject(parent), platform(std::make_unique<Platform>(*this)) {}

KeyringWatch::~KeyringWatch() = default;

#include "keyring_watch_secret_service.moc"
