/*
 * Sends blocking Secret Service calls to the keyring daemon and, separately, answers that daemon's
 * password prompts with a refusal. Each PrivateKeyring method goes through call(), which logs
 * errors and hands the reply back for the method to judge. Methods that carry a password or secret
 * first open a plain session and pass its path inside a Secret struct. Methods that change the
 * lock state or the alias read it back before they report success. DismissingPrompter works the
 * other way round: the daemon calls its slots, and the replies leave later from the event loop.
 */
#include "private_keyring.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString service = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");

// The Secret Service's secret: session, parameters, value, content type.
struct Secret {
    // The order of the fields is the wire order; both streaming operators below must follow it.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

// Has to stand at global scope, outside the unnamed namespace, and before the first
// QVariant::fromValue or qDBusRegisterMetaType that uses Secret.
Q_DECLARE_METATYPE(Secret)

namespace {

QDBusArgument &operator<<(QDBusArgument &out, const Secret &secret) {
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, Secret &secret) {
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

// Waits at most 10 seconds for the reply. QDBus::Block runs no event loop meanwhile, so a
// DismissingPrompter living in the calling thread cannot answer until this returns. An error is
// logged by method name, without the arguments, and still returned: callers must check the reply's
// type.
QDBusMessage call(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qWarning().noquote() << "keyring:" << method << reply.errorName() << reply.errorMessage();
    return reply;
}

} // namespace

PrivateKeyring::PrivateKeyring(QByteArray password)
    : bus(QDBusConnection::sessionBus()), password(std::move(password)) {
    // Arguments wrapped in a QVariant can be marshalled only once their types are known to QtDBus,
    // so this must happen before the first call that passes a Secret or a string map.
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
}

QString PrivateKeyring::defaultCollection() const {
    const QDBusMessage reply = call(bus, servicePath, serviceInterface, QStringLiteral("ReadAlias"),
                                    {QStringLiteral("default")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    const QString path = reply.arguments()[0].value<QDBusObjectPath>().path();
    // "/" is how the service says that the alias points nowhere; it becomes an empty string here,
    // so callers need to test for one case only.
    return path == QStringLiteral("/") ? QString() : path;
}

bool PrivateKeyring::isLocked() const {
    const QDBusMessage reply =
        call(bus, defaultCollection(), QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    // Properties.Get wraps the value in a D-Bus variant, hence the two steps to the bool. A failed
    // call also gives false, so false alone does not prove that the collection is open.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

bool PrivateKeyring::lock() const {
    const QList<QDBusObjectPath> paths{QDBusObjectPath(defaultCollection())};
    const QDBusMessage reply = call(bus, servicePath, serviceInterface, QStringLiteral("Lock"),
                                    {QVariant::fromValue(paths)});
    // The service may answer Lock without having locked anything yet, so the property decides, not
    // the reply.
    return reply.type() == QDBusMessage::ReplyMessage && isLocked();
}

// In a plain session secrets travel unencrypted, which is why every Secret built in this code
// leaves its parameters empty. The reply holds the algorithm's output first and the session path
// second, so the path is argument 1. After a failed call the path comes back empty.
QDBusObjectPath PrivateKeyring::openPlainSession() const {
    const QDBusMessage reply =
        call(bus, servicePath, serviceInterface, QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    return reply.arguments().value(1).value<QDBusObjectPath>();
}

bool PrivateKeyring::unlock() const {
    // gnome-keyring's own way in, as its login module takes the password.
    const Secret master{openPlainSession(), QByteArray(), password, QStringLiteral("text/plain")};
    const QDBusMessage reply = call(
        bus, servicePath,
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"),
        {QVariant::fromValue(QDBusObjectPath(defaultCollection())), QVariant::fromValue(master)});
    // Both halves matter: isLocked also returns false when its own call fails, so the unlock reply
    // has to be a success as well.
    return reply.type() == QDBusMessage::ReplyMessage && !isLocked();
}

QString PrivateKeyring::createCollection(const QString &label) const {
    const QVariantMap properties{
        {QStringLiteral("org.freedesktop.Secret.Collection.Label"), label}};
    // The new collection takes the same password as the existing one, so unlock works on it too
    // once the default alias points there.
    const Secret master{openPlainSession(), QByteArray(), password, QStringLiteral("text/plain")};
    const QDBusMessage reply =
        call(bus, servicePath,
             QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
             QStringLiteral("CreateWithMasterPassword"),
             {QVariant::fromValue(properties), QVariant::fromValue(master)});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// True only when the alias, read back, names exactly this path.
bool PrivateKeyring::setDefaultCollection(const QString &path) const {
    const QDBusMessage reply =
        call(bus, servicePath, serviceInterface, QStringLiteral("SetAlias"),
             {QStringLiteral("default"), QVariant::fromValue(QDBusObjectPath(path))});
    return reply.type() == QDBusMessage::ReplyMessage && defaultCollection() == path;
}

// SearchItems returns two lists, unlocked and locked paths, and the result keeps that order. With
// one unlocked and two locked items it has three entries, the last two with an empty secret. A
// failed search gives an empty list, the same as no match.
QList<PrivateKeyring::Item> PrivateKeyring::keyItems() const {
    const QMap<QString, QString> attributes{
        {QStringLiteral("purpose"), QStringLiteral("password-vault")}};
    const QDBusMessage reply =
        call(bus, servicePath, serviceInterface, QStringLiteral("SearchItems"),
             {QVariant::fromValue(attributes)});
    QList<Item> items;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return items;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(1));
    // The session serves only to read secrets, so none is opened when everything found is locked.
    const QDBusObjectPath session = unlocked.isEmpty() ? QDBusObjectPath() : openPlainSession();
    for (const QDBusObjectPath &path : unlocked) {
        const QDBusMessage got = call(bus, path.path(), itemInterface, QStringLiteral("GetSecret"),
                                      {QVariant::fromValue(session)});
        // If GetSecret fails, the cast gives a default Secret, so the item stays in the list with
        // an empty value and looks like a locked one.
        const Secret secret = qdbus_cast<Secret>(got.arguments().value(0));
        items.append({path.path(), secret.value});
    }
    for (const QDBusObjectPath &path : locked)
        items.append({path.path(), QByteArray()});
    return items;
}

bool PrivateKeyring::setSecret(const QString &itemPath, const QByteArray &secret) const {
    const Secret value{openPlainSession(), QByteArray(), secret, QStringLiteral("text/plain")};
    const QDBusMessage reply = call(bus, itemPath, itemInterface, QStringLiteral("SetSecret"),
                                    {QVariant::fromValue(value)});
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool PrivateKeyring::deleteItem(const QString &itemPath) const {
    const QDBusMessage reply = call(bus, itemPath, itemInterface, QStringLiteral("Delete"), {});
    return reply.type() == QDBusMessage::ReplyMessage;
}

DismissingPrompter::DismissingPrompter()
    : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                        QStringLiteral("dismissing-prompter"))) {
    // Exported before the name is taken, so that the daemon finds the object as soon as it sees
    // the name. ownsName stays false when the name could not be had; tests can ask registered().
    bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), this,
                       QDBusConnection::ExportAllSlots);
    ownsName = bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
}

DismissingPrompter::~DismissingPrompter() {
    // Undone in the order that keeps callers out: the name goes first, then the object, then the
    // connection, which is dropped by the name it was opened under.
    bus.unregisterService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
    bus.unregisterObject(QStringLiteral("/org/gnome/keyring/Prompter"));
    QDBusConnection::disconnectFromBus(QStringLiteral("dismissing-prompter"));
}

// The prompter's side of the exchange: BeginPrompting is answered with a
// first PromptReady that carries no reply; each PerformPrompt with a
// PromptReady that carries the user's reply ("no": dismissed); StopPrompting
// with PromptDone. The replies go to the caller's callback object after the
// method itself has returned.
void DismissingPrompter::BeginPrompting(const QDBusObjectPath &callback,
                                        const QDBusMessage &message) {
    ++sessions;
    // message.service() is the bus name of the caller, so the callback reaches the very process
    // that began the prompt.
    answer(message.service(), callback, QStringLiteral("PromptReady"),
           {QString(), QVariant::fromValue(QVariantMap()), QString()});
}

void DismissingPrompter::PerformPrompt(const QDBusObjectPath &callback, const QString &,
                                       const QVariantMap &, const QString &,
                                       const QDBusMessage &message) {
    ++prompts;
    // Runs synchronously while the prompt is still open: the answer is not even queued until the
    // hook returns. An empty hook is skipped, since calling an empty std::function throws.
    if (whilePrompting)
        whilePrompting();
    answer(message.service(), callback, QStringLiteral("PromptReady"),
           {QStringLiteral("no"), QVariant::fromValue(QVariantMap()), QString()});
}

void DismissingPrompter::StopPrompting(const QDBusObjectPath &callback,
                                       const QDBusMessage &message) {
    answer(message.service(), callback, QStringLiteral("PromptDone"), {});
}

void DismissingPrompter::answer(const QString &caller, const QDBusObjectPath &callback,
                                const QString &method, const QVariantList &arguments) {
    // A zero timer fires once control is back in the event loop, after the slot has returned. The
    // arguments are captured by value because the references are gone by then. With this as the
    // context object, a pending answer is dropped if the prompter is destroyed first.
    QTimer::singleShot(0, this, [this, caller, callback, method, arguments] {
        QDBusMessage message = QDBusMessage::createMethodCall(
            caller, callback.path(), QStringLiteral("org.gnome.keyring.internal.Prompter.Callback"),
            method);
        message.setArguments(arguments);
        // Not waited for, so the thread stays free to serve the daemon's next call; the reply is
        // ignored.
        bus.asyncCall(message);
    });
}
