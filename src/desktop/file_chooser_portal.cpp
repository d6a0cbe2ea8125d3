/*
 * Asks the desktop portal for a file in two steps: the method call returns the path of a request
 * object, and a Response signal on that object brings the user's choice later. Opening and saving
 * differ only in method name and options, and both run through ask(), which subscribes, calls,
 * waits and turns the response code into an outcome. Results of a successful response pass through
 * fileFromResults() before the caller sees them. The request counter is the state kept between
 * calls; it gives each request its own token and so its own path.
 */
#include "file_chooser_portal.h"

#include "torvi_log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal answers the call at once and the user later; a portal that does
// not answer the call within this is taken as none.
constexpr int callTimeoutMs = 5000;

// The filters option's element, (sa(us)): a name and its patterns, kind 0
// being a glob.
struct PortalRule {
    uint kind = 0;
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};

// The order of the fields is the wire format, so writing and reading must change together. The
// structure calls supply the brackets of (us).
QDBusArgument &operator<<(QDBusArgument &out, const PortalRule &rule) {
    out.beginStructure();
    out << rule.kind << rule.pattern;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, PortalRule &rule) {
    in.beginStructure();
    in >> rule.kind >> rule.pattern;
    in.endStructure();
    return in;
}
// The list of rules is written with the operators above, which makes the whole (sa(us)).
QDBusArgument &operator<<(QDBusArgument &out, const PortalFilter &filter) {
    out.beginStructure();
    out << filter.name << filter.rules;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, PortalFilter &filter) {
    in.beginStructure();
    in >> filter.name >> filter.rules;
    in.endStructure();
    return in;
}

} // namespace

// Q_DECLARE_METATYPE has to stand at global scope and before the first use of the types in a
// QVariant, so the unnamed namespace is closed here and opened again below.
Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// The Response of one request, and the portal leaving the bus before it.
class ResponseReceiver : public QObject {
    Q_OBJECT
public:
    bool done = false;
    // Codes as ask() reads them: 0 is a choice, 1 a cancelled chooser, anything else a failure.
    uint response = 2;
    QVariantMap results;

signals:
    void answered();

public slots:
    // The first answer wins: a portal that leaves the bus after its Response does not overwrite
    // it. The fields are set before the signal, because the coroutine it resumes reads them.
    void take(uint code, const QVariantMap &values) {
        if (done)
            return;
        done = true;
        response = code;
        results = values;
        emit answered();
    }
    void portalGone() { take(2, {}); }
};

QVariantMap baseOptions(const QUrl &folder, const FileChooserPortal::Filter &filter) {
    QVariantMap options;
    options.insert(QStringLiteral("modal"), true);
    // A folder that is empty or not local is left out, and the portal chooses where to start.
    if (folder.isLocalFile()) {
        // A path as bytes, NUL-terminated.
        QByteArray bytes = QFile::encodeName(folder.toLocalFile());
        // The terminator QByteArray keeps by itself is not part of its size and would not be sent.
        // With this one, "/tmp" goes out as five bytes.
        bytes.append('\0');
        options.insert(QStringLiteral("current_folder"), bytes);
    }
    // The same value is offered and preselected, so the current filter matches an entry of the
    // list.
    const PortalFilter csv{filter.name, {PortalRule{0, filter.pattern}}};
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{csv}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(csv));
    return options;
}

// Where the portal puts the request object for token: known before the call
// so that a Response sent right after the reply is not missed.
QString expectedHandle(const QDBusConnection &bus, const QString &token) {
    // The unique name ":1.42" with token "torvi3" gives
    // "/org/freedesktop/portal/desktop/request/1_42/torvi3".
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return path + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

} // namespace

FileChooserPortal::FileChooserPortal(QObject *parent) : QObject(parent) {
    // Needed before the first call: QtDBus looks up the signature of a type, and of the elements
    // of a list, in this registration. Repeating it for a second object does no harm.
    qDBusRegisterMetaType<PortalRule>();
    qDBusRegisterMetaType<QList<PortalRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
}

QCoro::Task<FileChooserPortal::Answer> FileChooserPortal::openFile(QString title, QUrl folder,
                                                                   Filter filter) {
    co_return co_await ask(QStringLiteral("OpenFile"), title, baseOptions(folder, filter));
}

QCoro::Task<FileChooserPortal::Answer> FileChooserPortal::saveFile(QString title, QUrl folder,
                                                                   QString name, Filter filter) {
    QVariantMap options = baseOptions(folder, filter);
    options.insert(QStringLiteral("current_name"), name);
    co_return co_await ask(QStringLiteral("SaveFile"), title, options);
}

QCoro::Task<FileChooserPortal::Answer> FileChooserPortal::ask(QString method, QString title,
                                                              QVariantMap options) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return Answer{};
    const QString token = QStringLiteral("torvi%1").arg(++requests);
    options.insert(QStringLiteral("handle_token"), token);

    // Owned by the coroutine, so it survives both waits and goes away on every return.
    auto receiver = std::make_unique<ResponseReceiver>();
    QString handle = expectedHandle(bus, token);
    bus.connect(service, handle, requestInterface, QStringLiteral("Response"), receiver.get(),
                SLOT(take(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // The empty first argument names no parent window.
    call.setArguments({QString(), title, options});
    // The timeout covers only the reply with the request path; the wait for the user further down
    // has no limit.
    const QDBusPendingReply<QDBusObjectPath> reply = co_await bus.asyncCall(call, callTimeoutMs);
    if (reply.isError()) {
        torviLog(QStringLiteral("[Torvi] file chooser portal: %1 not answered (%2)")
                     .arg(method, reply.error().name()));
        co_return Answer{};
    }
    const QString returned = reply.value().path();
    if (returned != handle) {
        // An older portal picks its own path.
        bus.disconnect(service, handle, requestInterface, QStringLiteral("Response"),
                       receiver.get(), SLOT(take(uint, QVariantMap)));
        handle = returned;
        bus.connect(service, handle, requestInterface, QStringLiteral("Response"), receiver.get(),
                    SLOT(take(uint, QVariantMap)));
    }
    // The portal crashing or quitting is an answer too.
    QDBusServiceWatcher gone(reply.reply().service(), bus,
                             QDBusServiceWatcher::WatchForUnregistration);
    // The watcher follows the sender of the reply, the very process that holds the request. Its
    // departure goes through take() like a Response, so one wait covers both.
    connect(&gone, &QDBusServiceWatcher::serviceUnregistered, receiver.get(),
            &ResponseReceiver::portalGone);
    // The Response may have come while the reply was awaited. Its signal is then already past, and
    // waiting for it would never end.
    if (!receiver->done)
        co_await qCoro(receiver.get(), &ResponseReceiver::answered);
    bus.disconnect(service, handle, requestInterface, QStringLiteral("Response"), receiver.get(),
                   SLOT(take(uint, QVariantMap)));

    // Code 2, also set by portalGone(), ends in the default branch as unavailable, which tells the
    // caller to use its own dialog.
    switch (receiver->response) {
    case 0:
        break;
    case 1:
        co_return Answer{Outcome::cancelled, {}};
    default:
        torviLog(QStringLiteral("[Torvi] file chooser portal: %1 ended without a choice (%2)")
                     .arg(method)
                     .arg(receiver->response));
        co_return Answer{};
    }
    const std::optional<QUrl> file = fileFromResults(receiver->results);
    if (!file) {
        torviLog(QStringLiteral("[Torvi] file chooser portal: %1 answered no local file, ignored")
                     .arg(method));
        co_return Answer{Outcome::refused, {}};
    }
    co_return Answer{Outcome::chosen, *file};
}

std::optional<QUrl> FileChooserPortal::fileFromResults(const QVariantMap &results) {
    const QVariant value = results.value(QStringLiteral("uris"));
    QStringList uris;
    if (value.userType() == QMetaType::QStringList)
        uris = value.toStringList();
    else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        // The signature is checked before the cast, so only a list of strings is unpacked.
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("as"))
            return std::nullopt;
        uris = qdbus_cast<QStringList>(argument);
    } else
        return std::nullopt;
    // An empty list and a list of several are both turned down; the first of several is not
    // picked.
    if (uris.size() != 1)
        return std::nullopt;
    const QString &text = uris.first();
    // The length is checked before parsing and counts the address as sent, where an escaped space
    // takes three characters.
    if (text.isEmpty() || text.size() > maxAddressLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    // The path is decoded here, so the checks below see what would be opened. "/a/../b" is refused
    // because cleanPath() makes it "/b".
    const QString local = url.toLocalFile();
    // An absolute path to a file, as a chooser gives it: no folder, no
    // NUL, no "." or ".." steps.
    if (!local.startsWith(QLatin1Char('/')) || local.endsWith(QLatin1Char('/')) ||
        local.contains(QChar(u'\0')) || QDir::cleanPath(local) != local)
        return std::nullopt;
    // Built anew from the checked path, so nothing else of the portal's text reaches the caller.
    return QUrl::fromLocalFile(local);
}

#include "file_chooser_portal.moc"
