// Do not disturb and call forwarding: an incoming call that the phone turns
// away itself is answered busy, or sent on with a 302 whose Contact is the
// target, so that the caller's side calls the target and no media passes
// through here. Either way it is not rung or announced, and its history row
// says what became of it.
#include "sip_service_turn_away.h"

#include "sip_event.h"
#include "sip_ffi.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace turn_away {

namespace {

// The user and host of a target; host empty for a bare number.
std::pair<QString, QString> userAndHost(QString target) {
    target = target.trimmed();
    if (target.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        target = target.mid(5);
    else if (target.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        target = target.mid(4);
    // Parameters and headers say nothing about whom the address names.
    const qsizetype end = target.indexOf(QRegularExpression(QStringLiteral("[;?]")));
    // Cut before the '@' is looked for, or an '@' inside a parameter or header would be taken for
    // the one between user and host.
    if (end >= 0)
        target.truncate(end);
    const qsizetype at = target.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return {target, {}};
    QString host = target.mid(at + 1);
    // A port does not make it another address.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // An IPv6 host without a port ends in ']' and its colons belong to the address, so "[::1]"
    // stays whole. In "[::1]:5060" the last colon starts the port, and "[::1]" is left.
    if (colon >= 0 && !host.endsWith(QLatin1Char(']')))
        host.truncate(colon);
    return {target.left(at), host};
}

} // namespace

bool pointsAtLine(const QString &target, const SipAccount &line) {
    const auto [user, host] = userAndHost(target);
    if (user.isEmpty() || user != line.user)
        return false;
    return host.isEmpty() || host.compare(line.domain, Qt::CaseInsensitive) == 0;
}

std::optional<TextKey> targetProblem(const QString &target, const SipAccount &line) {
    const QString t = target.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A number (digits, * # + and the usual separators dropped by the
    // dialler are not taken here), user@host, or a sip:/sips: address
    // without blanks or control characters.
    static const QRegularExpression address(
        QStringLiteral("^(sips?:)?[A-Za-z0-9_.!~*'()&=+$,;?/%#-]+(@[A-Za-z0-9.:\\[\\]-]+)?"
                       "(;[^\\s]*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The length is checked first, so the pattern runs on text of bounded size. Scheme and
    // parameters count towards it too.
    if (t.size() > SipAccountLimits::domain + SipAccountLimits::user + 8 ||
        !address.match(t).hasMatch())
        return TextKey::forwardTargetInvalid;
    const auto [user, host] = userAndHost(t);
    // The pattern alone lets some addresses through that have nothing to call: "100@:5060" matches
    // it, yet its host is empty once the port is cut, and ";x" leaves no user.
    if (user.isEmpty() || (t.contains(QLatin1Char('@')) && host.isEmpty()))
        return TextKey::forwardTargetInvalid;
    if (pointsAtLine(t, line))
        return TextKey::forwardTargetOwnLine;
    return std::nullopt;
}

QString forwardingToJson(const QHash<QString, LineForwarding> &all) {
    QJsonObject out;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const LineForwarding &f = it.value();
        // Lines at their defaults are not written. Reading loses nothing by it, since looking up a
        // uid without an entry yields the same defaults.
        if (f == LineForwarding{})
            continue;
        out.insert(it.key(), QJsonObject{{QStringLiteral("always"), f.always},
                                         {QStringLiteral("busy"), f.busy},
                                         {QStringLiteral("noAnswer"), f.noAnswer},
                                         {QStringLiteral("noAnswerSeconds"), f.noAnswerSeconds}});
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QHash<QString, LineForwarding> forwardingFromJson(const QString &text) {
    QHash<QString, LineForwarding> all;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Empty or unparsable text gives a document that is not an object, so every line then starts
    // with no forwarding.
    if (!doc.isObject())
        return all;
    const QJsonObject object = doc.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject o = it.value().toObject();
        LineForwarding f;
        f.always = o.value(QStringLiteral("always")).toString();
        f.busy = o.value(QStringLiteral("busy")).toString();
        f.noAnswer = o.value(QStringLiteral("noAnswer")).toString();
        // A delay that is missing or not a whole number becomes 20, and whatever was read is then
        // forced into the permitted range. setForwarding refuses such a value instead, because
        // there a user can be told.
        f.noAnswerSeconds = std::clamp(o.value(QStringLiteral("noAnswerSeconds")).toInt(20),
                                       ForwardingLimits::minSeconds, ForwardingLimits::maxSeconds);
        all.insert(it.key(), f);
    }
    return all;
}

} // namespace turn_away

using namespace turn_away;

// A setting absent from the store counts as off. The calls being turned away and the pending
// answer requests are not stored and stay untouched here.
void SipService::readTurnAway() {
    turnAwayState.doNotDisturbAll = preferences.flag(stored_key::doNotDisturbAll).value_or(false);
    const QStringList lines =
        preferences.textList(stored_key::doNotDisturbLines).value_or(QStringList());
    turnAwayState.doNotDisturbLines = QSet<QString>(lines.cbegin(), lines.cend());
    turnAwayState.doNotDisturbForwards =
        preferences.flag(stored_key::doNotDisturbForwards).value_or(false);
    turnAwayState.forwarding =
        forwardingFromJson(preferences.text(stored_key::forwarding).value_or(QString()));
    const QStringList intercom =
        preferences.textList(stored_key::intercomLines).value_or(QStringList());
    turnAwayState.intercomLines = QSet<QString>(intercom.cbegin(), intercom.cend());
}

bool SipService::storeTurnAway() {
    QStringList lines(turnAwayState.doNotDisturbLines.cbegin(),
                      turnAwayState.doNotDisturbLines.cend());
    // A set has no fixed order; sorting makes the same lines give the same stored list each time.
    lines.sort();
    QStringList intercom(turnAwayState.intercomLines.cbegin(), turnAwayState.intercomLines.cend());
    intercom.sort();
    // All five settings are written together, whichever one changed. On failure the error text is
    // set here, but the setters must put their old state back and emit changed themselves.
    if (preferences.setValues({
            {stored_key::intercomLines, intercom},
            {stored_key::doNotDisturbAll, turnAwayState.doNotDisturbAll},
            {stored_key::doNotDisturbLines, lines},
            {stored_key::doNotDisturbForwards, turnAwayState.doNotDisturbForwards},
            {stored_key::forwarding, forwardingToJson(turnAwayState.forwarding)},
        }))
        return true;
    noticeState.lastError = ServiceText::of(TextKey::settingNotSaved, preferences.fileName());
    return false;
}

bool SipService::doNotDisturbOn(const QString &uid) const {
    // An empty uid asks about the switch for all lines alone.
    return turnAwayState.doNotDisturbAll ||
           (!uid.isEmpty() && turnAwayState.doNotDisturbLines.contains(uid));
}

bool SipService::doNotDisturbAnywhere() const {
    return turnAwayState.doNotDisturbAll || !turnAwayState.doNotDisturbLines.isEmpty();
}

void SipService::setDoNotDisturb(const QString &uid, bool on) {
    // The whole state is kept, as one call can alter both the switch and the set of lines, and a
    // failed store must undo both.
    const ServiceTurnAway before = turnAwayState;
    if (uid.isEmpty()) {
        turnAwayState.doNotDisturbAll = on;
        // Turning it off for all lines leaves none on.
        if (!on)
            turnAwayState.doNotDisturbLines.clear();
    } else if (on) {
        turnAwayState.doNotDisturbLines.insert(uid);
    } else {
        turnAwayState.doNotDisturbLines.remove(uid);
        // The switch for all lines would keep this line quiet, so it has to go as well. With the
        // switch on and A in the set, turning off B leaves A quiet and every other line ringing.
        turnAwayState.doNotDisturbAll = false;
    }
    if (!storeTurnAway())
        turnAwayState = before;
    emit changed();
}

void SipService::setDoNotDisturbForwards(bool on) {
    const bool before = std::exchange(turnAwayState.doNotDisturbForwards, on);
    if (!storeTurnAway())
        turnAwayState.doNotDisturbForwards = before;
    emit changed();
}

LineForwarding SipService::forwardingOf(const QString &uid) const {
    return turnAwayState.forwarding.value(uid);
}

std::optional<ServiceText> SipService::setForwarding(const QString &uid,
                                                     LineForwarding forwarding) {
    // The line itself is needed, not just its uid: the targets are checked against its user and
    // domain.
    for (const SipAccount &line : lineState.accounts)
        if (line.uid == uid)
            return setForwarding(line, std::move(forwarding));
    return std::nullopt;
}

std::optional<ServiceText> SipService::setForwarding(const SipAccount &line,
                                                     LineForwarding forwarding) {
    const QString uid = line.uid;
    // Trimmed before the checks, so that what is stored is exactly what was checked. No state is
    // touched until all checks have passed; the first bad target, in the order always, busy,
    // noAnswer, is the one reported.
    forwarding.always = forwarding.always.trimmed();
    forwarding.busy = forwarding.busy.trimmed();
    forwarding.noAnswer = forwarding.noAnswer.trimmed();
    for (const QString *target : {&forwarding.always, &forwarding.busy, &forwarding.noAnswer})
        if (const std::optional<TextKey> problem = targetProblem(*target, line))
            return ServiceText::of(*problem, *target);
    if (forwarding.noAnswerSeconds < ForwardingLimits::minSeconds ||
        forwarding.noAnswerSeconds > ForwardingLimits::maxSeconds)
        return ServiceText::of(TextKey::forwardDelayOutOfRange,
                               QString::number(ForwardingLimits::minSeconds),
                               QString::number(ForwardingLimits::maxSeconds));
    const ServiceTurnAway before = turnAwayState;
    turnAwayState.forwarding.insert(uid, forwarding);
    std::optional<ServiceText> failure;
    if (!storeTurnAway()) {
        turnAwayState = before;
        // storeTurnAway has just set this error, so the caller gets the same text that the service
        // shows.
        failure = noticeState.lastError;
    }
    emit changed();
    return failure;
}

namespace {

// A target the line may send its calls to; nullopt for none.
std::optional<QString> usable(const QString &target, const SipAccount &line) {
    // Checked again at each use: targets read from the store were not checked on loading, and the
    // line's user or domain may have changed since they were saved.
    if (target.trimmed().isEmpty() || targetProblem(target, line))
        return std::nullopt;
    return target.trimmed();
}

} // namespace

// Before the call is listed: true when it was turned away (and is not to
// ring). A call the engine would not turn away rings as any other, but
// during do not disturb it is rejected then.
bool SipService::turnAwayIncoming(const SipEvent &event, const SipAccount *line,
                                  const ActiveCall &call) {
    if (!line || !ffi)
        return false;
    const LineForwarding forwarding = turnAwayState.forwarding.value(line->uid);
    const bool quiet = doNotDisturbOn(line->uid);
    // The new call is not listed yet, so any entry here is another call.
    const bool otherCall = !callState.calls.isEmpty();
    // The always target wins, even during do not disturb. With busy 200 and noAnswer 300, a quiet
    // line that forwards sends the call to 200, or to 300 if busy is empty. A line that is not
    // quiet uses 200 only while another call exists.
    std::optional<QString> target = usable(forwarding.always, *line);
    if (!target && quiet && turnAwayState.doNotDisturbForwards) {
        target = usable(forwarding.busy, *line);
        if (!target)
            target = usable(forwarding.noAnswer, *line);
    }
    if (!target && !quiet && otherCall)
        target = usable(forwarding.busy, *line);
    if (!target && !quiet)
        return false;

    ActiveCall kept = call;
    // Do not disturb stays the recorded reason even when the call is sent on; forwardedTo then
    // shows where it went.
    kept.turnedAway = quiet ? TurnedAway::doNotDisturb : TurnedAway::forwarded;
    bool done = false;
    if (target && ffi->redirect(event.id, *target) == EngineResult::ok) {
        kept.forwardedTo = *target;
        if (!quiet)
            kept.turnedAway = TurnedAway::forwarded;
        done = true;
        torviLog(QStringLiteral("[Torvi] call %1 forwarded").arg(event.id));
    }
    if (!done && !quiet)
        return false; // the engine could not send it on: it rings here
    // Reached only during do not disturb, with no target or a refused redirect. The hangup is
    // tried only if the busy answer fails.
    if (!done)
        done = ffi->rejectBusy(event.id) == EngineResult::ok ||
               ffi->hangup(event.id) == EngineResult::ok;
    if (!done)
        return false;
    // The call never enters the call list, so this copy is what applyTurnedAwayEnd writes to the
    // history once the engine reports the disconnect.
    turnAwayState.turnedAway.insert(event.id, kept);
    callState.endedHere.insert(event.id);
    return true;
}

void SipService::armNoAnswerForward(int callId, const SipAccount &line) {
    const LineForwarding forwarding = turnAwayState.forwarding.value(line.uid);
    const std::optional<QString> target = usable(forwarding.noAnswer, line);
    if (!target)
        return;
    // Target and delay are fixed when the timer is armed; later changes to the settings do not
    // reach it. The call is looked up again by id, because a pointer held over the wait could
    // dangle. With the service as context, the timer does not fire after its destruction.
    QTimer::singleShot(forwarding.noAnswerSeconds * 1000, this, [this, callId, t = *target] {
        ActiveCall *call = callById(callId);
        if (!call || !call->isRingingIn() || !ffi)
            return;
        // If the engine refuses, the call is left unmarked and goes on ringing.
        if (ffi->redirect(callId, t) != EngineResult::ok)
            return;
        call->turnedAway = TurnedAway::forwarded;
        call->forwardedTo = t;
        callState.endedHere.insert(callId);
        emit changed();
    });
}

bool SipService::applyTurnedAwayEnd(const SipEvent &event) {
    auto found = turnAwayState.turnedAway.find(event.id);
    if (found == turnAwayState.turnedAway.end() || event.callState() != CallState::disconnected)
        return false;
    // Copied out first, since erasing the entry destroys the call it holds.
    const ActiveCall call = found.value();
    turnAwayState.turnedAway.erase(found);
    callState.endedHere.remove(event.id);
    recordHistory(call, event.sipStatus());
    return true;
}

bool SipService::intercomAnswerOn(const QString &uid) const {
    return turnAwayState.intercomLines.contains(uid);
}

void SipService::setIntercomAnswer(const QString &uid, bool on) {
    const QSet<QString> before = turnAwayState.intercomLines;
    if (on)
        turnAwayState.intercomLines.insert(uid);
    else
        turnAwayState.intercomLines.remove(uid);
    if (!storeTurnAway())
        turnAwayState.intercomLines = before;
    emit changed();
}

// Only a request that came through the line's server is taken at its word:
// anyone can send a phone an INVITE that asks to be answered.
bool SipService::applyAnswerAsked(const SipEvent &event) {
    if (event.code != 1) {
        torviLog(QStringLiteral("[Torvi] call %1 asks to be answered, not from its line's server: "
                                "it rings")
                     .arg(event.id));
        return false;
    }
    // At most a few calls wait for their incoming-call event.
    if (turnAwayState.answerAsked.size() >= 16)
        turnAwayState.answerAsked.clear();
    // The delay comes from the caller's side, so it is held between 0 and 3600 seconds: -5 becomes
    // 0, 7200 becomes 3600.
    turnAwayState.answerAsked.insert(event.id, std::clamp(event.state, 0, 3600));
    return false;
}

void SipService::answerWhenAsked(int callId, const SipAccount &line) {
    const auto asked = turnAwayState.answerAsked.find(callId);
    if (asked == turnAwayState.answerAsked.end())
        return;
    const int seconds = asked.value();
    // Removed before the line's setting is looked at, so a request to a line without intercom
    // answering does not linger under this id.
    turnAwayState.answerAsked.erase(asked);
    if (!turnAwayState.intercomLines.contains(line.uid))
        return;
    armAutoAnswer(callId, seconds);
}
