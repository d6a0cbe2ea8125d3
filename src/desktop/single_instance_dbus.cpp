// One phone per session through the session bus, as desktop programs do it:
// the first start owns the well-known name and answers
// org.freedesktop.Application on its object; a later start finds the name
// taken and calls Open (a link to dial) or Activate (show the window) there.
// Only processes of the session's user can reach the session bus, so these
// requests need no further check.
#include "single_instance.h"

#include "click_to_call.h"
#include "torvi_log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// A phone that is still starting answers once its start reaches the event
// loop: seconds on a slow machine. Longer than that, it does not answer.
constexpr int answerWaitMs = 20000;

// What the desktop gave this start to let the window it shows take the
// focus, passed on to the phone that shows it.
QVariantMap platformData() {
    QVariantMap data;
    for (const auto &[key, variable] :
         {std::pair{QStringLiteral("activation-token"), "XDG_ACTIVATION_TOKEN"},
          std::pair{QStringLiteral("desktop-startup-id"), "DESKTOP_STARTUP_ID"}}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            data.insert(key, QString::fromUtf8(value));
    }
    return data;
}

// The other way round: a token handed over is what the window system wants
// to see when the window asks for the focus.
void takePlatformData(const QVariantMap &data) {
    if (const QString token = data.value(QStringLiteral("activation-token")).toString();
        !token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    if (const QString id = data.value(QStringLiteral("desktop-startup-id")).toString();
        !id.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", id.toUtf8());
}

} // namespace

// The exported object. Its slots are the interface's methods.
class ApplicationObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationObject(SingleInstance &owner) : owner(owner) {}

public slots:
    void Activate(const QVariantMap &platformData) {
        takePlatformData(platformData);
        owner.received(std::nullopt);
    }
    void Open(const QStringList &uris, const QVariantMap &platformData) {
        takePlatformData(platformData);
        owner.received(parseDialTarget(uris));
    }
    void ActivateAction(const QString &name, const QVariantList &, const QVariantMap &) {
        torviLog(QStringLiteral("[Torvi] start: unknown action \"%1\" ignored").arg(name.left(64)));
    }

private:
    SingleInstance &owner;
};

struct SingleInstance::Platform {
    explicit Platform(SingleInstance &owner) : object(owner) {}
    ApplicationObject object;
    bool registered = false;
};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), platform(new Platform(*this)) {}

SingleInstance::~SingleInstance() {
    if (platform->registered)
        QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(objectPath));
    delete platform;
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim(std::optional<QString> dialTarget,
                                                         bool show) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) {
        torviLog(QStringLiteral("[Torvi] start: no session bus; looking for a running phone "
                                "on the click-to-call port"));
        co_return Claim::unavailable;
    }
    // The object first: a later start may call it as soon as the name is ours.
    platform->registered = bus.registerObject(QString::fromLatin1(objectPath), &platform->object,
                                              QDBusConnection::ExportAllSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = names->registerService(
        QString::fromLatin1(busName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        torviLog(QStringLiteral("[Torvi] start: the session bus refused the name %1: %2")
                     .arg(QString::fromLatin1(busName), reply.error().message()));
        co_return Claim::unavailable;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered && platform->registered)
        co_return Claim::first;
    bus.unregisterObject(QString::fromLatin1(objectPath));
    platform->registered = false;

    QDBusMessage call;
    const QString service = QString::fromLatin1(busName);
    const QString path = QString::fromLatin1(objectPath);
    if (dialTarget) {
        call = QDBusMessage::createMethodCall(service, path, applicationInterface,
                                              QStringLiteral("Open"));
        call << QStringList{QStringLiteral("tel:") + *dialTarget} << platformData();
    } else if (show) {
        call = QDBusMessage::createMethodCall(service, path, applicationInterface,
                                              QStringLiteral("Activate"));
        call << platformData();
    } else {
        // "--minimized": the running phone stays as it is; only whether it
        // answers matters.
        call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    }
    QDBusPendingCall pending = bus.asyncCall(call, answerWaitMs);
    const QDBusMessage answer = co_await pending;
    if (answer.type() != QDBusMessage::ReplyMessage) {
        torviLog(QStringLiteral("[Torvi] start: Halvora Torvi already runs in this session "
                                "(bus name %1) but does not answer (%2); not starting a "
                                "second phone")
                     .arg(service, answer.errorMessage()));
        co_return Claim::notAnswering;
    }
    co_return Claim::handedOver;
}

#include "single_instance_dbus.moc"
