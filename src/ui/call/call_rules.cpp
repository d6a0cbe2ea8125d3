/*
 * Works out call texts and transfer picks from the service's current state and keeps nothing
 * between calls, so running durations are fresh only when asked for again. callPanelView starts
 * from the focus call, adds the calls around it, and gets its connection text from
 * qualityDescription. ongoingBarText is a shorter reading of the same focus call. The transfer
 * pair stands apart: transferChoices merges contacts with history, and transferTarget decides
 * whether the sheet's result goes on.
 */
#include "call_rules.h"

#include "caller_id.h"
#include "home_screen_rules.h"
#include "sip_service.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace screen {

QString qualityDescription(const CallQuality &quality, AppLang lang) {
    // Starting from "measuring" covers the unknown level, whose case below changes nothing.
    TextKey level = TextKey::qualityMeasuring;
    switch (qualityLevel(quality)) {
    case QualityLevel::good:
        level = TextKey::qualityGood;
        break;
    case QualityLevel::fair:
        level = TextKey::qualityFair;
        break;
    case QualityLevel::poor:
        level = TextKey::qualityPoor;
        break;
    case QualityLevel::unknown:
        break;
    }
    QStringList parts{T(lang, TextKey::connectionQuality).arg(T(lang, level))};
    const QLocale locale = l10n::locale(lang);
    // NaN, infinite and negative figures leave their part out. The test has to come before qRound,
    // which has no meaningful result for NaN; the caps below then keep the rounded value well
    // within an int.
    const auto known = [](double figure) {
        return std::isfinite(figure) && figure >= 0;
    };
    if (known(quality.lossPercent))
        parts.append(T(lang, TextKey::qualityLoss)
                         .arg(locale.toString(std::min(quality.lossPercent, 100.0), 'f', 1)));
    // Beyond a minute the figure says no more than "very long".
    if (known(quality.jitterMs))
        parts.append(T(lang, TextKey::qualityJitter)
                         .arg(locale.toString(qRound(std::min(quality.jitterMs, 60'000.0)))));
    if (known(quality.roundTripMs))
        parts.append(T(lang, TextKey::qualityDelay)
                         .arg(locale.toString(qRound(std::min(quality.roundTripMs, 60'000.0)))));
    // The engine's "PCMU/8000"; a control character or an endless name is
    // the far end's doing, not a codec.
    QString codec = quality.codec.section(u'/', 0, 0).trimmed().left(16);
    // One unprintable character among the first 16 drops the whole name. The break must follow
    // clear() at once, since the loop is walking the very string that was emptied.
    for (const QChar c : std::as_const(codec)) {
        if (!c.isPrint()) {
            codec.clear();
            break;
        }
    }
    if (!codec.isEmpty())
        parts.append(codec);
    return parts.join(QStringLiteral(" · "));
}

CallPanelView callPanelView(const SipService &service, AppLang lang) {
    CallPanelView view;
    const ActiveCall *focus = service.activeCall();
    // With no focus call the defaults stand: present is false and the ids are -1.
    if (!focus)
        return view;
    view.present = true;
    view.focusId = focus->id;
    view.incoming = focus->incoming;
    view.ringing = focus->isRingingIn();
    view.label = service.labelForCall(*focus);
    if (service.accounts().size() > 1)
        view.lineTitle = focus->accountTitle;
    view.connected = focus->isConfirmed();
    // Held is tested before plain connected, because a held call that is confirmed would satisfy
    // both.
    if (view.connected && focus->held)
        view.status = l10n::onHoldFor(lang, durationText(focus->duration()));
    else if (view.connected)
        view.status = durationText(focus->duration());
    else if (view.ringing)
        view.status = T(lang, service.autoAnswer() ? TextKey::autoAnswering : TextKey::incoming);
    else
        view.status = T(lang, TextKey::calling);
    // The phase runs beside the status but puts a transfer first: a held call being transferred is
    // announced as transferring, while its status still shows the hold time.
    TextKey phase = TextKey::calling;
    if (focus->transferring)
        phase = TextKey::transferring;
    else if (view.connected && focus->held)
        phase = TextKey::onHold;
    else if (view.connected)
        phase = TextKey::connected;
    else if (view.ringing)
        phase = service.autoAnswer() ? TextKey::autoAnswering : TextKey::incomingCallLabel;
    view.announcement = T(lang, phase) + QStringLiteral(", ") + view.label;
    view.muted = focus->muted;
    view.held = focus->held;
    view.recording = focus->recording;
    view.transferring = focus->transferring;
    if (view.connected && !focus->held) {
        view.quality = qualityLevel(focus->quality);
        view.qualityText = qualityDescription(focus->quality, lang);
    }

    const QList<ActiveCall> held = service.heldCalls();
    const std::optional<ActiveCall> waiting = service.waitingCall();
    // A ringing focus fills otherBanners and leaves waiting and heldTiles empty; any other focus
    // does the reverse.
    if (view.ringing) {
        for (const ActiveCall &other : service.otherCalls()) {
            view.otherBanners.append(
                {other.id, service.labelForCall(other),
                 T(lang, other.isConfirmed() ? TextKey::connected : TextKey::calling)});
        }
    } else {
        // The waiting call can be the focus call itself, which is not to be listed behind itself.
        if (waiting && waiting->id != focus->id)
            view.waiting = CallPanelView::Other{waiting->id, service.labelForCall(*waiting),
                                                T(lang, TextKey::waitingCall)};
        for (const ActiveCall &call : held) {
            const QString duration = durationText(call.duration());
            view.heldTiles.append({call.id, service.labelForCall(call),
                                   call.inConference ? l10n::inConferenceFor(lang, duration)
                                                     : l10n::onHoldFor(lang, duration)});
        }
    }
    // Reads the held list itself, not heldTiles, so held calls count here even while the focus
    // rings and their tiles are left out.
    view.gap =
        !held.isEmpty() || waiting.has_value() || (view.ringing && !view.otherBanners.isEmpty());

    if (view.connected && !held.isEmpty()) {
        view.conferenceRow = true;
        // The count runs over all the service's calls, the focus included: a connected focus and
        // one other confirmed call make 2, enough to offer merging unless the focus is already in
        // the conference.
        const auto connected =
            std::count_if(service.calls().cbegin(), service.calls().cend(),
                          [](const ActiveCall &call) { return call.isConfirmed(); });
        view.mergeShown = connected >= 2 && !focus->inConference;
        // The first held call is the one handed over to; first() needs the non-empty test above.
        view.handOverId = held.first().id;
        view.handOverHint =
            T(lang, TextKey::handOverHint).arg(callerLabel(screenSafe(held.first().remote), lang));
    }
    return view;
}

QString ongoingBarText(const SipService &service, AppLang lang) {
    const ActiveCall *focus = service.activeCall();
    if (!focus)
        return {};
    QString status;
    // Hold makes no difference here: a held call that is confirmed shows its duration like any
    // other.
    if (focus->isConfirmed())
        status = durationText(focus->duration());
    else
        status = T(lang, focus->incoming ? TextKey::incomingCallLabel : TextKey::calling);
    return service.labelForCall(*focus) + QStringLiteral("  ·  ") + status;
}

std::optional<QString> transferTarget(const std::optional<QString> &sheetResult) {
    // Trimming serves the blank test alone: " 201 " is passed on with its spaces, "   " gives
    // none.
    if (!sheetResult || sheetResult->trimmed().isEmpty())
        return std::nullopt;
    return sheetResult;
}

namespace {

// Keeps the digits in order and drops the rest: "+49 30-12" becomes "493012". QChar::isDigit also
// accepts decimal digits of other scripts, which stay as they are.
QString digitsOf(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

} // namespace

QList<TransferChoice> transferChoices(const SipService &service, const QString &typed, int limit) {
    const QString text = typed.trimmed();
    const QString digits = digitsOf(text);
    // Compares the text as typed first, then digits alone, so that punctuation does not matter:
    // "030 12" finds "+49 (030) 123", since "49030123" contains "03012". Text without digits must
    // not reach the last test, because an empty string is contained in any number and "anna" would
    // match every row.
    const auto matches = [&](const QString &name, const QString &number) {
        if (text.isEmpty())
            return true;
        if (name.contains(text, Qt::CaseInsensitive) || number.contains(text, Qt::CaseInsensitive))
            return true;
        return !digits.isEmpty() && digitsOf(number).contains(digits);
    };
    QList<TransferChoice> choices;
    QStringList taken;
    // Numbers are compared by their normalized key, and one without a key is not offered. The key
    // is noted only when a row is accepted, so a contact that does not match the text leaves its
    // number open to a later row. Once the limit is reached, further rows are ignored.
    const auto offer = [&](const QString &name, const QString &number, bool fromContacts) {
        const QString key = Contact::normalize(number);
        if (choices.size() >= limit || key.isEmpty() || taken.contains(key) ||
            !matches(name, number))
            return;
        taken.append(key);
        choices.append({name, number, fromContacts});
    };
    // Contacts go first, so a number in both lists is offered as the contact when that row
    // matches.
    for (const Contact &contact : service.contacts())
        offer(contact.name, contact.number, true);
    for (const CallLogEntry &row : service.history())
        offer(service.displayName(row.number), row.number, false);
    return choices;
}

} // namespace screen
