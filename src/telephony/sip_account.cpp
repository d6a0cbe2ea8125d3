/*
 * Converts a SIP line's settings to and from JSON, lists them as engine options, finds what is
 * wrong with them, and turns registration results into a status with a text. Stored text enters
 * through listFromJson, which passes each object to fromJson; there types, lengths and the
 * transport name are checked, while address shapes and the narrower number ranges are left to
 * problems(). tidy() trims the texts and problems() trims its own copies, so the two can run in
 * either order. The readers share one convention: they return false or nullopt on failure and fill
 * error only if the caller gave one.
 */
#include "sip_account.h"

#include "failure_texts.h"
#include "sip_event.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

#include <chrono>

namespace {

// One JSON string literal, escaped as the JSON writer does.
QString jsonString(const QString &value) {
    // A JSON document holds an array or an object at its top, not a bare string, so the value is
    // wrapped in an array and the two bracket bytes are cut off again: a"b becomes ["a\"b"] and
    // then "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Reads an optional text member: absent or null gives the fallback, any
// other non-text type is an error.
bool readText(const QJsonObject &object, const char *name, QString &out, const QString &fallback,
              int limit, QString *error) {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull()) {
        out = fallback;
        return true;
    }
    if (!v.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(name));
        return false;
    }
    out = v.toString();
    // The length counts UTF-16 units, so a character outside the basic plane takes two of the
    // limit.
    if (out.size() > limit) {
        if (error)
            *error = QStringLiteral("\"%1\" is longer than %2 characters")
                         .arg(QLatin1String(name))
                         .arg(limit);
        // out already holds the long text here; it is emptied so that a caller that goes on after
        // the failure does not use it.
        out.clear();
        return false;
    }
    return true;
}

// Reads an optional whole number member; absent or null leaves it unset.
bool readNumber(const QJsonObject &object, const char *name, std::optional<int> &out,
                QString *error) {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return true;
    const double d = v.toDouble(-1.0);
    // The round trip through qint64 finds fractions: 2.5 comes back as 2 and is refused, while 60
    // passes. The upper bound of 1e9 keeps the later cast to int in range. Zero is accepted; the
    // range that makes sense for each setting is checked in problems().
    if (!v.isDouble() || d != double(qint64(d)) || d < 0 || d > 1e9) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(name));
        return false;
    }
    out = int(d);
    return true;
}

// An absent or null member leaves out as the caller set it, so the member's own default stands.
// Numbers and texts such as 1 or "true" are refused rather than converted.
bool readFlag(const QJsonObject &object, const char *name, bool &out, QString *error) {
    const QJsonValue v = object.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isBool()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(name));
        return false;
    }
    out = v.toBool();
    return true;
}

bool hasControl(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // The format category takes in invisible marks such as zero-width joiners and direction
        // marks, which pasted text can carry. The line and paragraph separators have categories of
        // their own and must be named separately.
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

bool hasBlank(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// host[:port]: a DNS name, an IPv4 address or a bracketed IPv6 address, and
// a port of 1..65535.
const QString hostPort = QStringLiteral(
    R"((?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\.?|\[[0-9A-Fa-f:.]{2,45}\])(?::([0-9]{1,5}))?)");

// The pattern limits a port only to five digits, so its value is checked here: 5060 passes, 0 and
// 70000 do not. A missing port is fine, as it is optional in the pattern.
bool portFits(const QRegularExpressionMatch &m, int group) {
    const QString port = m.captured(group);
    if (port.isEmpty())
        return true;
    const int n = port.toInt();
    return n >= 1 && n <= 65535;
}

} // namespace

bool isOutboundProxy(const QString &text) {
    // The port is group 1 because the other groups in hostPort are non-capturing; a capturing
    // group added before it would make portFits read the wrong text. The case option lets "SIP:"
    // and "transport=TLS" through as well.
    static const QRegularExpression pattern(QStringLiteral("^sip:") + hostPort +
                                                QStringLiteral("(?:;transport=(?:udp|tcp|tls))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Length is tested first, so that the pattern is not run over a text that would be refused
    // anyway.
    if (text.size() > SipAccountLimits::outboundProxy)
        return false;
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() && portFits(m, 1);
}

// The same host and port as in isOutboundProxy, but without a scheme or parameters:
// "stun.example.org:3478" passes, "sip:example.org" does not, since a colon outside brackets may
// be followed only by a port.
bool isHostPort(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^") + hostPort + QStringLiteral("$"));
    if (text.size() > SipAccountLimits::stunServer)
        return false;
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() && portFits(m, 1);
}

// Builds name and value pairs for the settings that are in use and leaves the rest out, so an
// empty list means that nothing was set. The values go out as they are held, without trimming or
// checks, so tidy() and problems() belong before this.
QList<std::pair<QString, QString>> LineNetwork::engineOptions() const {
    QList<std::pair<QString, QString>> out;
    if (!outboundProxy.isEmpty())
        out.append({QStringLiteral("outbound_proxy"), outboundProxy});
    if (!authUser.isEmpty())
        out.append({QStringLiteral("auth_user"), authUser});
    // Tests whether a number is set, not whether it is nonzero. The same holds for keepalive
    // below, where a set 0 is passed on as "0" and differs from unset.
    if (expires)
        out.append({QStringLiteral("expires"), QString::number(*expires)});
    if (!stunServer.isEmpty())
        out.append({QStringLiteral("stun_server"), stunServer});
    if (ice)
        out.append({QStringLiteral("ice"), QStringLiteral("1")});
    // The relay's credentials go out only together with the relay itself, even if they are still
    // held while it is off.
    if (turn) {
        out.append({QStringLiteral("turn"), QStringLiteral("1")});
        if (!turnUser.isEmpty())
            out.append({QStringLiteral("turn_user"), turnUser});
        if (!turnPassword.isEmpty())
            out.append({QStringLiteral("turn_password"), turnPassword});
    }
    if (keepalive)
        out.append({QStringLiteral("keepalive"), QString::number(*keepalive)});
    return out;
}

QString SipAccount::title() const {
    if (!label.isEmpty())
        return label;
    return user + QLatin1Char('@') + domain;
}

// Looks at the texts as they stand, whereas problems() trims first: a domain of blanks alone
// counts as filled here until tidy() has run.
bool SipAccount::isConfigured() const {
    return !domain.isEmpty() && !user.isEmpty();
}

// Copies the settings member by member and leaves the registration status, its text and
// voicemailAccount at their defaults, so the copy does not look registered. A setting added to the
// class must be added here too, or copies lose it.
SipAccount SipAccount::copy() const {
    SipAccount c;
    c.uid = uid;
    c.label = label;
    c.domain = domain;
    c.user = user;
    c.password = password;
    c.displayName = displayName;
    c.transport = transport;
    c.srtp = srtp;
    c.voicemailNumber = voicemailNumber;
    c.pickupCode = pickupCode;
    c.network = network;
    return c;
}

// Neither password is trimmed, because a blank at either end may belong to it.
void SipAccount::tidy() {
    label = label.trimmed();
    domain = domain.trimmed();
    user = user.trimmed();
    displayName = displayName.trimmed();
    voicemailNumber = voicemailNumber.trimmed();
    pickupCode = pickupCode.trimmed();
    network.outboundProxy = network.outboundProxy.trimmed();
    network.authUser = network.authUser.trimmed();
    network.stunServer = network.stunServer.trimmed();
    network.turnUser = network.turnUser.trimmed();
    // Credentials of a relay that is not used are not kept.
    if (!network.turn) {
        network.turnUser.clear();
        network.turnPassword.clear();
    }
}

// Collects every problem found instead of stopping at the first, so that they can be shown
// together. Empty optional settings are no problem; only the server and the user are required.
QList<LineProblem> SipAccount::problems() const {
    QList<LineProblem> out;
    if (domain.trimmed().isEmpty())
        out.append(LineProblem::serverMissing);
    if (user.trimmed().isEmpty())
        out.append(LineProblem::userMissing);
    namespace limits = SipAccountLimits;
    const QString proxy = network.outboundProxy.trimmed();
    if (!proxy.isEmpty() && !isOutboundProxy(proxy))
        out.append(LineProblem::outboundProxyInvalid);
    const QString authName = network.authUser.trimmed();
    // An empty name passes all three tests, which leaves the setting optional.
    if (authName.size() > limits::authUser || hasControl(authName) || hasBlank(authName))
        out.append(LineProblem::authUserInvalid);
    if (network.expires &&
        (*network.expires < limits::expiresMin || *network.expires > limits::expiresMax))
        out.append(LineProblem::expiresOutOfRange);
    const QString stun = network.stunServer.trimmed();
    if (!stun.isEmpty() && !isHostPort(stun))
        out.append(LineProblem::stunServerInvalid);
    // The relay has no address of its own in these settings; it depends on the STUN server's
    // entry, so that entry may not be empty while turn is on.
    if (network.turn && stun.isEmpty())
        out.append(LineProblem::turnNeedsServer);
    // Relay credentials are judged only while the relay is on, in step with tidy(), which drops
    // them otherwise.
    if (network.turn) {
        const QString turnName = network.turnUser.trimmed();
        if (turnName.size() > limits::turnUser || hasControl(turnName) || hasBlank(turnName))
            out.append(LineProblem::turnUserInvalid);
        // Blanks are allowed in the password, unlike in the user name; only control and format
        // characters and excess length are refused.
        if (network.turnPassword.size() > limits::turnPassword || hasControl(network.turnPassword))
            out.append(LineProblem::turnPasswordInvalid);
    }
    // Zero is within the range, whereas expires has a lower limit of its own.
    if (network.keepalive && (*network.keepalive < 0 || *network.keepalive > limits::keepaliveMax))
        out.append(LineProblem::keepaliveOutOfRange);
    return out;
}

// voicemailAccount wins over the number kept with the line. It is neither written by toJson nor
// read by fromJson, so it has to be set anew after loading.
QString SipAccount::voicemailTarget() const {
    return !voicemailAccount.isEmpty() ? voicemailAccount : voicemailNumber;
}

// Neither password nor turnPassword is written, so whoever stores this text must keep them
// elsewhere. The members that are written have the names that fromJson reads; a renamed one would
// be lost on the next load.
QString SipAccount::toJson() const {
    QString text =
        QStringLiteral("{\"uid\":%1,\"label\":%2,\"domain\":%3,\"user\":%4,"
                       "\"displayName\":%5,\"transport\":%6,\"srtp\":%7")
            .arg(jsonString(uid), jsonString(label), jsonString(domain), jsonString(user),
                 jsonString(displayName), jsonString(LineSettings::transportName(transport)))
            .arg(int(srtp));
    // Written only when set, so that a line without them is stored as before.
    if (!voicemailNumber.isEmpty())
        text += QStringLiteral(",\"voicemailNumber\":") + jsonString(voicemailNumber);
    if (!pickupCode.isEmpty())
        text += QStringLiteral(",\"pickupCode\":") + jsonString(pickupCode);
    if (!network.outboundProxy.isEmpty())
        text += QStringLiteral(",\"outboundProxy\":") + jsonString(network.outboundProxy);
    if (!network.authUser.isEmpty())
        text += QStringLiteral(",\"authUser\":") + jsonString(network.authUser);
    // Written whenever a number is set, zero included, so that unset and 0 stay apart after a
    // reload; keepalive below works the same way.
    if (network.expires)
        text += QStringLiteral(",\"expires\":%1").arg(*network.expires);
    if (!network.stunServer.isEmpty())
        text += QStringLiteral(",\"stunServer\":") + jsonString(network.stunServer);
    if (network.ice)
        text += QStringLiteral(",\"ice\":true");
    if (network.turn)
        text += QStringLiteral(",\"turn\":true");
    // Does not depend on turn: a user name still held while the relay is off is written too,
    // unless tidy() has cleared it.
    if (!network.turnUser.isEmpty())
        text += QStringLiteral(",\"turnUser\":") + jsonString(network.turnUser);
    if (network.keepalive)
        text += QStringLiteral(",\"keepalive\":%1").arg(*network.keepalive);
    return text + QLatin1Char('}');
}

std::optional<SipAccount> SipAccount::fromJson(const QJsonObject &object, QString *error) {
    // The uid is the one member that must be present. It is tested before readText, which would
    // accept an absent one and give an empty text.
    const QJsonValue uidValue = object.value(QLatin1String("uid"));
    if (!uidValue.isString()) {
        if (error)
            *error = QStringLiteral("\"uid\" is missing or not a text");
        return std::nullopt;
    }
    SipAccount a;
    QString transportName;
    namespace limits = SipAccountLimits;
    // The chain stops at the first member that fails, so error names that one alone. The members
    // are read into a local account, and a failure therefore hands no half-filled line to the
    // caller. password is still read although toJson no longer writes it, so a list that holds one
    // keeps it until it is rewritten.
    if (!readText(object, "uid", a.uid, {}, limits::uid, error) ||
        !readText(object, "domain", a.domain, {}, limits::domain, error) ||
        !readText(object, "user", a.user, {}, limits::user, error) ||
        !readText(object, "password", a.password, {}, limits::password, error) ||
        !readText(object, "label", a.label, {}, limits::label, error) ||
        !readText(object, "displayName", a.displayName, {}, limits::displayName, error) ||
        !readText(object, "transport", transportName, {}, limits::transport, error) ||
        !readText(object, "voicemailNumber", a.voicemailNumber, {}, limits::voicemailNumber,
                  error) ||
        !readText(object, "pickupCode", a.pickupCode, {}, limits::pickupCode, error) ||
        !readText(object, "outboundProxy", a.network.outboundProxy, {}, limits::outboundProxy,
                  error) ||
        !readText(object, "authUser", a.network.authUser, {}, limits::authUser, error) ||
        !readText(object, "stunServer", a.network.stunServer, {}, limits::stunServer, error) ||
        !readText(object, "turnUser", a.network.turnUser, {}, limits::turnUser, error) ||
        !readNumber(object, "expires", a.network.expires, error) ||
        !readNumber(object, "keepalive", a.network.keepalive, error) ||
        !readFlag(object, "ice", a.network.ice, error) ||
        !readFlag(object, "turn", a.network.turn, error))
        return std::nullopt;
    const QJsonValue srtpValue = object.value(QLatin1String("srtp"));
    if (!srtpValue.isUndefined() && !srtpValue.isNull()) {
        if (!srtpValue.isDouble()) {
            if (error)
                *error = QStringLiteral("\"srtp\" is not a number");
            return std::nullopt;
        }
        // A number outside the known modes is pulled to the nearest one and does not fail the
        // line, unlike an unknown transport name below.
        a.srtp = LineSettings::srtpModeOf(srtpValue.toDouble());
    }
    // The engine has always taken the name in any case, and no name as UDP.
    if (!transportName.isEmpty()) {
        // transportNamed compares exactly, hence the lower case: a stored "TLS" is found as tls,
        // and toJson then writes it back as "tls".
        const std::optional<Transport> transport =
            LineSettings::transportNamed(transportName.toLower());
        if (!transport) {
            if (error)
                *error = QStringLiteral("\"transport\" is not udp, tcp or tls");
            return std::nullopt;
        }
        a.transport = *transport;
    }
    return a;
}

// An empty list gives "[]", which listFromJson reads back as an empty list, not as a failure.
QString SipAccount::listToJson(const QList<SipAccount> &accounts) {
    QStringList objects;
    objects.reserve(accounts.size());
    for (const SipAccount &a : accounts)
        objects.append(a.toJson());
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// All or nothing: one bad element fails the whole list, so a caller can tell unreadable text
// (nullopt) from a list without lines and does not save a shortened list over the stored one by
// mistake. Equal uids are not looked for here.
std::optional<QList<SipAccount>> SipAccount::listFromJson(const QString &text, QString *error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isArray()) {
        if (error)
            *error = QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    QList<SipAccount> accounts;
    for (const QJsonValue &element : doc.array()) {
        if (!element.isObject()) {
            if (error)
                *error = QStringLiteral("an element is not an object");
            return std::nullopt;
        }
        // fromJson has already filled error when it fails, so it is passed up unchanged.
        std::optional<SipAccount> a = fromJson(element.toObject(), error);
        if (!a)
            return std::nullopt;
        accounts.append(*a);
    }
    return accounts;
}

QString SipAccount::newUid() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Base 36 keeps the uid short and made of digits and lower-case letters: 1000000 microseconds
    // would give "lfls". It follows the system clock, so it is no steady counter.
    return QString::number(qint64(micros), 36);
}

// Every event that is not a registration counts as a failure. Success also clears the text, so
// that the reason of an earlier failure does not stay beside a registered line.
void SipAccount::applyRegistrationEvent(const SipEvent &event, AppLang lang) {
    if (event.registered()) {
        status = RegistrationStatus::registered;
        setStatusText({}, lang);
    } else {
        status = RegistrationStatus::failed;
        const int code = event.sipStatus();
        const QString reason = event.reason();
        // The code and the reason are captured by value, because the text may be written again in
        // another language after the event is gone.
        setStatusText(ServiceText([code, reason](AppLang in) {
                          return registrationFailureText(code, reason, in);
                      }),
                      lang);
    }
}

void SipAccount::setStatusText(const ServiceText &text, AppLang lang) {
    // Both forms are kept: statusText is what is shown now, and statusSource can write it again
    // when the language changes. Setting statusText alone would bring the old message back at that
    // point.
    statusSource = text;
    statusText = text.in(lang);
}

QString registrationFailureText(int code, const QString &reason, AppLang lang) {
    QString text;
    switch (code) {
    case 401:
    case 403:
        text = T(lang, TextKey::wrongCredentials);
        break;
    case 404:
        text = T(lang, TextKey::accountNotFound);
        break;
    case 408:
    case 504:
        text = T(lang, TextKey::serverUnreachable);
        break;
    case 503:
        text = T(lang, TextKey::serverUnavailable);
        break;
    case 407:
    case 500:
    case 502:
        // The optional is dereferenced without a test, so finalAnswerText must keep a text for
        // 407, 500 and 502; removing one there means giving that code its own case here.
        text = T(lang, *finalAnswerText(code));
        break;
    default:
        text = T(lang, TextKey::registrationFailed);
        break;
    }
    // shownPhrase returns nothing for a standard phrase, so the server's words appear only where
    // they add something. A 503 with the phrase "Back at noon" gives the serverUnavailable text
    // followed by ": Back at noon (SIP 503)"; with a standard phrase only " (SIP 503)" follows.
    const QString phrase = shownPhrase(code, reason);
    if (!phrase.isEmpty())
        text += QStringLiteral(": ") + phrase;
    return text + QStringLiteral(" (SIP %1)").arg(code);
}
