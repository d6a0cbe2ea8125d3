// What the line's server tells besides calls: the voicemail waiting on each
// line, and the state of the colleagues' lines the user watches.
#include "sip_service_watch.h"
#include "sip_service.h"

#include "engine_codes.h"
#include "sip_ffi.h"
#include "torvi_log.h"

#include <QRegularExpression>
#include <QSet>

QString sipHostOf(const QString &address) {
    QString rest = address.trimmed();
    if (rest.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        rest = rest.mid(5);
    else if (rest.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        rest = rest.mid(4);
    else
        return {};
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[;?>]")));
    if (end >= 0)
        rest.truncate(end);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        rest = rest.mid(at + 1);
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        return close > 1 ? rest.mid(1, close - 1).toLower() : QString();
    }
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    return (colon >= 0 ? rest.left(colon) : rest).toLower();
}

// The voicemail address a summary names is kept only when it lies in the
// line's own domain: "Listen to voicemail" never calls somewhere else on a
// server's word, and falls back to the user's own number for it.
bool SipService::applyVoicemail(const SipEvent &event) {
    SipAccount *line = accountByNativeId(event.id);
    if (!line)
        return false;
    line->voicemailNew = event.newMessages();
    line->voicemailOld = event.oldMessages();
    const QString account = event.text.trimmed();
    const QString host = sipHostOf(account);
    const bool own =
        !host.isEmpty() && host == sipHostOf(QStringLiteral("sip:") + line->domain.trimmed());
    if (!account.isEmpty() && !own)
        torviLog(QStringLiteral("[Torvi] applyVoicemail: an address outside the line's domain "
                                "was not taken"));
    line->voicemailAccount = own ? account : QString();
    return true;
}

bool SipService::applyLineStatus(const SipEvent &event) {
    const auto watched = lineState.watches.constFind(event.id);
    if (watched == lineState.watches.cend())
        return false;
    const LineActivity activity = event.lineActivity();
    lineState.lineStatus[*watched] = {activity,
                                      activity == LineActivity::ringing ? event.text : QString()};
    return true;
}

LineStatus SipService::lineStatusOf(const QString &number) const {
    return lineState.lineStatus.value(Contact::normalize(number));
}

// The watched numbers are watched through the line that places calls. A
// change of that line, of its registration or of the phone book brings the
// engine's watches in step.
void SipService::syncWatches() {
    if (!ffi)
        return;
    const SipAccount *line = activeAccount();
    const std::optional<int> native = line ? line->nativeId : std::nullopt;
    if (native != lineState.watchingLine) {
        // A removed line's watches ended with it in the engine.
        for (auto it = lineState.watches.cbegin(); it != lineState.watches.cend(); ++it)
            ffi->unwatchLine(it.key());
        lineState.watches.clear();
        lineState.lineStatus.clear();
        lineState.watchingLine = native;
    }
    QSet<QString> wanted;
    if (native) {
        for (const Contact &contact : historyState.book.entries()) {
            const QString number = Contact::normalize(contact.number);
            if (contact.watch && !number.isEmpty())
                wanted.insert(number);
        }
    }
    for (auto it = lineState.watches.begin(); it != lineState.watches.end();) {
        if (wanted.contains(it.value())) {
            wanted.remove(it.value());
            ++it;
            continue;
        }
        ffi->unwatchLine(it.key());
        lineState.lineStatus.remove(it.value());
        it = lineState.watches.erase(it);
    }
    for (const QString &number : std::as_const(wanted)) {
        const int watch = ffi->watchLine(*native, number);
        if (watch < 0)
            continue;
        lineState.watches.insert(watch, number);
        lineState.lineStatus.insert(number, {});
    }
}

void SipService::callVoicemail(const QString &uid) {
    SipAccount *line = uid.isEmpty() ? activeAccount() : accountByUid(uid);
    if (!line)
        return;
    const QString target = line->voicemailTarget();
    if (target.isEmpty())
        return;
    placeCall(*line, target, false); // the server's address as it is
}

void SipService::pickUp(const QString &number) {
    SipAccount *line = activeAccount();
    if (!line || line->pickupCode.isEmpty() || Contact::normalize(number).isEmpty())
        return;
    placeCall(*line, line->pickupCode + Contact::normalize(number));
}
