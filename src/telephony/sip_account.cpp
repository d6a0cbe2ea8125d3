#include "sip_account.h"

#include "failure_texts.h"
#include "sip_event.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>

namespace {

// One JSON string literal, escaped as the JSON writer does.
QString jsonString(const QString &value) {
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
    if (out.size() > limit) {
        if (error)
            *error = QStringLiteral("\"%1\" is longer than %2 characters")
                         .arg(QLatin1String(name))
                         .arg(limit);
        out.clear();
        return false;
    }
    return true;
}

} // namespace

QString SipAccount::title() const {
    if (!label.isEmpty())
        return label;
    return user + QLatin1Char('@') + domain;
}

bool SipAccount::isConfigured() const {
    return !domain.isEmpty() && !user.isEmpty();
}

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
    return c;
}

QString SipAccount::voicemailTarget() const {
    return !voicemailAccount.isEmpty() ? voicemailAccount : voicemailNumber;
}

QString SipAccount::toJson() const {
    QString text = QStringLiteral("{\"uid\":%1,\"label\":%2,\"domain\":%3,\"user\":%4,"
                                  "\"displayName\":%5,\"transport\":%6,\"srtp\":%7")
                       .arg(jsonString(uid), jsonString(label), jsonString(domain),
                            jsonString(user), jsonString(displayName), jsonString(transport))
                       .arg(int(srtp));
    // Written only when set, so that a line without them is stored as before.
    if (!voicemailNumber.isEmpty())
        text += QStringLiteral(",\"voicemailNumber\":") + jsonString(voicemailNumber);
    if (!pickupCode.isEmpty())
        text += QStringLiteral(",\"pickupCode\":") + jsonString(pickupCode);
    return text + QLatin1Char('}');
}

std::optional<SipAccount> SipAccount::fromJson(const QJsonObject &object, QString *error) {
    const QJsonValue uidValue = object.value(QLatin1String("uid"));
    if (!uidValue.isString()) {
        if (error)
            *error = QStringLiteral("\"uid\" is missing or not a text");
        return std::nullopt;
    }
    SipAccount a;
    namespace limits = SipAccountLimits;
    if (!readText(object, "uid", a.uid, {}, limits::uid, error) ||
        !readText(object, "domain", a.domain, {}, limits::domain, error) ||
        !readText(object, "user", a.user, {}, limits::user, error) ||
        !readText(object, "password", a.password, {}, limits::password, error) ||
        !readText(object, "label", a.label, {}, limits::label, error) ||
        !readText(object, "displayName", a.displayName, {}, limits::displayName, error) ||
        !readText(object, "transport", a.transport, QStringLiteral("udp"), limits::transport,
                  error) ||
        !readText(object, "voicemailNumber", a.voicemailNumber, {}, limits::voicemailNumber,
                  error) ||
        !readText(object, "pickupCode", a.pickupCode, {}, limits::pickupCode, error))
        return std::nullopt;
    const QJsonValue srtpValue = object.value(QLatin1String("srtp"));
    if (!srtpValue.isUndefined() && !srtpValue.isNull()) {
        if (!srtpValue.isDouble()) {
            if (error)
                *error = QStringLiteral("\"srtp\" is not a number");
            return std::nullopt;
        }
        a.srtp = SrtpMode(int(std::clamp(srtpValue.toDouble(), 0.0, 2.0)));
    }
    return a;
}

QString SipAccount::listToJson(const QList<SipAccount> &accounts) {
    QStringList objects;
    objects.reserve(accounts.size());
    for (const SipAccount &a : accounts)
        objects.append(a.toJson());
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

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
    return QString::number(qint64(micros), 36);
}

void SipAccount::applyRegistrationEvent(const SipEvent &event, AppLang lang) {
    if (event.registered()) {
        status = RegistrationStatus::registered;
        setStatusText({}, lang);
    } else {
        status = RegistrationStatus::failed;
        const int code = event.sipStatus();
        const QString reason = event.reason();
        setStatusText(ServiceText([code, reason](AppLang in) {
                          return registrationFailureText(code, reason, in);
                      }),
                      lang);
    }
}

void SipAccount::setStatusText(const ServiceText &text, AppLang lang) {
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
        text = T(lang, *finalAnswerText(code));
        break;
    default:
        text = T(lang, TextKey::registrationFailed);
        break;
    }
    const QString phrase = shownPhrase(code, reason);
    if (!phrase.isEmpty())
        text += QStringLiteral(": ") + phrase;
    return text + QStringLiteral(" (SIP %1)").arg(code);
}
