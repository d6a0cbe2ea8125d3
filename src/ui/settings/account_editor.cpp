#include "account_editor.h"

#include "l10n.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_account.h"
#include "sip_service.h"

#include <algorithm>
#include <limits>

AccountEditor::AccountEditor(QObject *parent)
    : AccountEditor(ui::service(), ui::locale(), parent) {}

AccountEditor::AccountEditor(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {
    load({});
}

void AccountEditor::load(const QString &uid) {
    const SipAccount *existing = !uid.isEmpty() ? service.accountByUid(uid) : nullptr;
    draft = existing ? existing->copy() : SipService::newAccountTemplate();
    fresh = existing == nullptr;
    expiresTyped = draft.network.expires ? QString::number(*draft.network.expires) : QString();
    keepaliveTyped =
        draft.network.keepalive ? QString::number(*draft.network.keepalive) : QString();
    shownProblems.clear();
    const LineForwarding forwarding = service.forwardingOf(draft.uid);
    forwardAlways = forwarding.always;
    forwardBusy = forwarding.busy;
    forwardNoAnswer = forwarding.noAnswer;
    forwardNoAnswerSeconds = forwarding.noAnswerSeconds;
    intercomAnswer = service.intercomAnswerOn(draft.uid);
    forwardingText.clear();
    showChoices();
    emit loaded();
    emit labelChanged();
    emit domainChanged();
    emit userChanged();
    emit passwordChanged();
    emit displayNameChanged();
    emit transportChanged();
    emit srtpChanged();
    emit voicemailNumberChanged();
    emit pickupCodeChanged();
    emit outboundProxyChanged();
    emit authUserChanged();
    emit expiresChanged();
    emit stunServerChanged();
    emit iceChanged();
    emit turnChanged();
    emit turnUserChanged();
    emit turnPasswordChanged();
    emit keepaliveChanged();
    emit forwardingChanged();
    emit errorsChanged();
}

bool AccountEditor::forwardingSet() const {
    return !forwardAlways.trimmed().isEmpty() || !forwardBusy.trimmed().isEmpty() ||
           !forwardNoAnswer.trimmed().isEmpty() || intercomAnswer;
}

void AccountEditor::showChoices() {
    const AppLang lang = locale.lang();
    transports.set(settings::editorChoice(settings::transportChoices(service.tlsAvailable(), lang),
                                          int(draft.transport),
                                          settings::transportText(draft.transport, lang)));
    srtpModes.set(settings::editorChoice(settings::srtpChoices(lang), int(draft.srtp),
                                         settings::srtpText(draft.srtp, lang)));
}

namespace {

template <typename T, typename Signal>
void update(AccountEditor *editor, T &field, const T &value, Signal changed) {
    if (field == value)
        return;
    field = value;
    emit(editor->*changed)();
}

// A number field as typed: empty is unset; anything but a whole number is
// kept as a value no range takes, so that the line's rules refuse it.
std::optional<int> typedNumber(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    return ok ? value : std::numeric_limits<int>::min();
}

} // namespace

void AccountEditor::setLabel(const QString &value) {
    update(this, draft.label, value, &AccountEditor::labelChanged);
}
void AccountEditor::setDomain(const QString &value) {
    update(this, draft.domain, value, &AccountEditor::domainChanged);
}
void AccountEditor::setUser(const QString &value) {
    update(this, draft.user, value, &AccountEditor::userChanged);
}
void AccountEditor::setPassword(const QString &value) {
    update(this, draft.password, value, &AccountEditor::passwordChanged);
}
void AccountEditor::setDisplayName(const QString &value) {
    update(this, draft.displayName, value, &AccountEditor::displayNameChanged);
}
void AccountEditor::setTransport(Transport value) {
    update(this, draft.transport, value, &AccountEditor::transportChanged);
    showChoices();
}
void AccountEditor::setSrtp(SrtpMode value) {
    update(this, draft.srtp, value, &AccountEditor::srtpChanged);
    showChoices();
}
void AccountEditor::setVoicemailNumber(const QString &value) {
    update(this, draft.voicemailNumber, value, &AccountEditor::voicemailNumberChanged);
}
void AccountEditor::setPickupCode(const QString &value) {
    update(this, draft.pickupCode, value, &AccountEditor::pickupCodeChanged);
}

void AccountEditor::setOutboundProxy(const QString &value) {
    update(this, draft.network.outboundProxy, value, &AccountEditor::outboundProxyChanged);
}
void AccountEditor::setAuthUser(const QString &value) {
    update(this, draft.network.authUser, value, &AccountEditor::authUserChanged);
}
void AccountEditor::setExpires(const QString &value) {
    draft.network.expires = typedNumber(value);
    update(this, expiresTyped, value, &AccountEditor::expiresChanged);
}
void AccountEditor::setStunServer(const QString &value) {
    update(this, draft.network.stunServer, value, &AccountEditor::stunServerChanged);
}
void AccountEditor::setIce(bool value) {
    update(this, draft.network.ice, value, &AccountEditor::iceChanged);
}
void AccountEditor::setTurn(bool value) {
    update(this, draft.network.turn, value, &AccountEditor::turnChanged);
}
void AccountEditor::setTurnUser(const QString &value) {
    update(this, draft.network.turnUser, value, &AccountEditor::turnUserChanged);
}
void AccountEditor::setTurnPassword(const QString &value) {
    update(this, draft.network.turnPassword, value, &AccountEditor::turnPasswordChanged);
}
void AccountEditor::setKeepalive(const QString &value) {
    draft.network.keepalive = typedNumber(value);
    update(this, keepaliveTyped, value, &AccountEditor::keepaliveChanged);
}

QString AccountEditor::stunServerError() const {
    const QString invalid = errorOf(LineProblem::stunServerInvalid);
    return !invalid.isEmpty() ? invalid : errorOf(LineProblem::turnNeedsServer);
}

bool AccountEditor::networkError() const {
    return std::any_of(shownProblems.cbegin(), shownProblems.cend(), [](LineProblem p) {
        return p != LineProblem::serverMissing && p != LineProblem::userMissing;
    });
}

QString AccountEditor::errorOf(LineProblem problem) const {
    return shownProblems.contains(problem) ? settings::problemText(problem, locale.lang())
                                           : QString();
}

void AccountEditor::fieldsEdited(const QString &typedDomain, const QString &typedUser) {
    if (shownProblems.isEmpty())
        return;
    SipAccount typed = draft.copy();
    typed.domain = typedDomain;
    typed.user = typedUser;
    const QList<LineProblem> now = typed.problems();
    const auto solved = [&now](LineProblem p) {
        return (p == LineProblem::serverMissing || p == LineProblem::userMissing) &&
               !now.contains(p);
    };
    if (shownProblems.removeIf(solved) > 0)
        emit errorsChanged();
}

bool AccountEditor::submit() {
    shownProblems = draft.problems();
    forwardingText.clear();
    if (!shownProblems.isEmpty()) {
        emit errorsChanged();
        return false;
    }
    // Only the stored fields are handed over: the line's run-time state stays
    // the service's.
    SipAccount account = draft.copy();
    account.tidy();
    // The forwarding is checked against the line as it is to be stored, and
    // kept before the line, so that a refused target stores nothing.
    const std::optional<ServiceText> refused =
        service.setForwarding(account, LineForwarding{forwardAlways, forwardBusy, forwardNoAnswer,
                                                      forwardNoAnswerSeconds});
    forwardingText = refused ? refused->in(locale.lang()) : QString();
    emit errorsChanged();
    if (refused)
        return false;
    if (intercomAnswer != service.intercomAnswerOn(account.uid))
        service.setIntercomAnswer(account.uid, intercomAnswer);
    QCoro::Task<> storing = service.upsertAccount(account);
    Q_UNUSED(storing);
    return true;
}
