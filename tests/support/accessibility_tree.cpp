/*
 * Finds this program on the accessibility bus, reads its objects into a flat list and reports the
 * controls that lack a name. waitForApplication comes first: it stores the bus address and service
 * name that walk needs, and walk returns nothing without them. Both run their calls through
 * runAside, so this thread stays free to answer them. collect lists a parent before its children,
 * and unnamedControls relies on that order to say which named object came before a nameless one.
 */
#include "accessibility_tree.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int callTimeoutMs = 5000;
// More than any screen of the window holds; a tree that loops stops here.
constexpr int maxNodes = 5000;

// Bits of AT-SPI's state set (AtspiStateType).
constexpr int stateChecked = 4;
constexpr int stateFocusable = 11;
constexpr int stateShowing = 25;
constexpr int stateVisible = 30;

using Ref = std::pair<QString, QString>; // bus name, object path

// Runs `work` on a thread of its own and handles this thread's events until
// it ends: the bridge that answers the calls lives on this thread.
void runAside(const std::function<void()> &work) {
    // QThread::create leaves the thread to its caller, and a QThread must not be destroyed while
    // running; the loop below returns only once it has ended.
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    // Waits 5 ms at a time with events handled in between. One long wait would keep the bridge
    // from answering, and calls to this program would run into their timeout.
    while (!thread->wait(QDeadlineTimer(5)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One blocking call on the accessibility bus; an error reply or a timeout
// comes back as a message of type ErrorMessage.
QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &method,
                  const QVariantList &arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

// The reply is an array of (bus name, object path) structures, read in exactly that order. A
// failed call gives an empty list, so the object then looks like one without children.
QList<Ref> childrenOf(const QDBusConnection &bus, const Ref &of) {
    const QDBusMessage reply =
        call(bus, of.first, of.second, accessibleInterface, QStringLiteral("GetChildren"));
    QList<Ref> refs;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return refs;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        refs.append({service, path.path()});
    }
    list.endArray();
    return refs;
}

QString nameOf(const QDBusConnection &bus, const Ref &of) {
    const QDBusMessage reply =
        call(bus, of.first, of.second, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a D-Bus variant, which has to be unwrapped before the
    // string can be read.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// The states come as a bit set spread over 32-bit words. A failed call gives no words, which
// hasState reads as every state unset.
QList<uint> statesOf(const QDBusConnection &bus, const Ref &of) {
    const QDBusMessage reply =
        call(bus, of.first, of.second, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<uint>>(reply.arguments().constFirst());
}

QRect extentsOf(const QDBusConnection &bus, const Ref &of) {
    // Typed uint because the D-Bus signature of GetExtents asks for an unsigned coordinate type; a
    // plain int would be sent as another type.
    constexpr uint inWindow = 1;
    const QDBusMessage reply =
        call(bus, of.first, of.second, QStringLiteral("org.a11y.atspi.Component"),
             QStringLiteral("GetExtents"), {QVariant::fromValue(inWindow)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const auto box = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return QRect(x, y, width, height);
}

QString textOf(const QDBusConnection &bus, const Ref &of) {
    // The range from 0 to -1 asks for the whole text.
    const QDBusMessage reply = call(bus, of.first, of.second, QStringLiteral("org.a11y.atspi.Text"),
                                    QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

// Bit 25 is in word 0 under the mask 1 << 25; bit 35 would be in word 1 under 1 << 3. A word the
// reply did not bring counts as unset.
bool hasState(const QList<uint> &words, int bit) {
    const int word = bit / 32;
    return word < words.size() && (words[word] & (1u << (bit % 32))) != 0;
}

// Appends everything below `of` to out, parents first. The limit is tested before each child, so
// once the list is full every level of the recursion returns at its next child.
void collect(const QDBusConnection &bus, const Ref &of, const AccessibleNode &parent,
             QList<AccessibleNode> &out) {
    for (const Ref &child : childrenOf(bus, of)) {
        if (out.size() >= maxNodes)
            return;
        AccessibleNode node;
        node.parentRole = parent.role;
        node.parentName = parent.name;
        const QDBusMessage role = call(bus, child.first, child.second, accessibleInterface,
                                       QStringLiteral("GetRoleName"));
        node.role = role.arguments().value(0).toString();
        node.name = nameOf(bus, child);
        const QList<uint> states = statesOf(bus, child);
        node.focusable = hasState(states, stateFocusable);
        node.visible = hasState(states, stateVisible);
        node.showing = node.visible && hasState(states, stateShowing);
        node.checked = hasState(states, stateChecked);
        // Extents are asked for only when the object is on screen; otherwise they stay a null
        // rectangle.
        if (node.showing)
            node.extents = extentsOf(bus, child);
        if (node.role.contains(QStringLiteral("text")))
            node.text = textOf(bus, child);
        // A push button named OK below a frame without a name gets the path: frame > push button
        // "OK". Passing both values to one arg call keeps a percent sign within a role or name
        // from being taken for a placeholder.
        const QString step =
            node.name.isEmpty() ? node.role : QStringLiteral("%1 \"%2\"").arg(node.role, node.name);
        node.path = parent.path.isEmpty() ? step : parent.path + QStringLiteral(" > ") + step;
        out.append(node);
        // A hidden object is itself listed, but the walk does not go below it. The recursion gets
        // the local node, not the list's element, which may move as the list grows.
        if (node.visible)
            collect(bus, child, node, out);
    }
}

} // namespace

bool AccessibilityTree::waitForApplication(int timeoutMs) {
    // This call may block the thread without runAside because org.a11y.Bus answers it, not this
    // program's own bridge.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        problem = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        return false;
    }
    address = reply.arguments().value(0).toString();
    const qint64 pid = QCoreApplication::applicationPid();
    const QDeadlineTimer deadline(timeoutMs);
    QString found;
    // Tries at least once, even with a timeout of 0. The deadline is checked only between rounds,
    // so slow calls within a round can exceed it.
    do {
        runAside([this, pid, &found] {
            const QString connectionName = QStringLiteral("torvi-accessibility-walker");
            {
                const QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
                if (!bus.isConnected())
                    return;
                for (const Ref &app : childrenOf(bus, {registryService, rootPath})) {
                    const QDBusMessage owner =
                        call(bus, QStringLiteral("org.freedesktop.DBus"),
                             QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus"),
                             QStringLiteral("GetConnectionUnixProcessID"), {app.first});
                    // The bus daemon says which process owns each application's connection; a
                    // reply without a number converts to 0 and matches nothing.
                    if (owner.arguments().value(0).toLongLong() == pid)
                        found = app.first;
                }
            }
            QDBusConnection::disconnectFromBus(connectionName);
        });
        if (!found.isEmpty()) {
            service = found;
            return true;
        }
        // Gives this thread's pending events a turn before the next round, then pauses so that the
        // registry is not asked without a break.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    problem = QStringLiteral("the program never showed under the registry at ") + address;
    return false;
}

QList<AccessibleNode> AccessibilityTree::walk() {
    QList<AccessibleNode> nodes;
    if (service.isEmpty())
        return nodes;
    // The other thread fills nodes by reference. Nothing here reads the list before runAside
    // returns, which is after that thread has ended.
    runAside([this, &nodes] {
        const QString connectionName = QStringLiteral("torvi-accessibility-walker");
        {
            const QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
            if (bus.isConnected())
                collect(bus, {service, rootPath}, AccessibleNode(), nodes);
        }
        // connectToBus returns the existing connection for a name already in use, so the name is
        // released for the next walk. The inner block ends first, so that the local connection
        // object no longer holds on to it.
        QDBusConnection::disconnectFromBus(connectionName);
    });
    return nodes;
}

bool needsName(const AccessibleNode &node) {
    if (!node.showing || !node.focusable || node.role == QLatin1String("scroll bar"))
        return false;
    // Text inside a combo box without a name still needs one, since there is no named parent to
    // speak for it.
    return node.parentRole != QLatin1String("combo box") || node.parentName.isEmpty();
}

// A text without a name in a panel named Password passes; in a panel without a name, or as a push
// button in that same panel, it does not. Names of spaces only count as empty.
bool hasName(const AccessibleNode &node) {
    if (!node.name.trimmed().isEmpty())
        return true;
    return node.role == QLatin1String("text") && node.parentRole == QLatin1String("panel") &&
           !node.parentName.trimmed().isEmpty();
}

QStringList unnamedControls(const QList<AccessibleNode> &nodes) {
    QStringList found;
    QString lastNamed;
    for (const AccessibleNode &node : nodes) {
        if (!node.showing)
            continue;
        // Any named object on screen becomes the landmark, focusable or not, so a plain label can
        // serve as one. Hidden objects were skipped above and never do.
        if (!node.name.trimmed().isEmpty()) {
            lastNamed = node.name;
            continue;
        }
        if (!needsName(node) || hasName(node))
            continue;
        const QRect &box = node.extents;
        // Gives, for example: push button at 10,20 (30x40) after "Save" in frame > push button.
        // The landmark and path go in together in the last arg call, so that a percent sign in
        // either is not replaced.
        found.append(QStringLiteral("%1 at %2,%3 (%4x%5) after \"%6\" in %7")
                         .arg(node.role)
                         .arg(box.x())
                         .arg(box.y())
                         .arg(box.width())
                         .arg(box.height())
                         .arg(lastNamed.left(40), node.path));
    }
    return found;
}
