#include "account_editor.h"

#include "l10n.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_account.h"
#include "sip_service.h"

namespace {

SrtpMode srtpMode(int value) {
    return value == 1 ? SrtpMode::optional : value == 2 ? SrtpMode::mandatory : SrtpMode::disabled;
}

} // namespace

AccountEditor::AccountEditor(QObject *parent)
    : AccountEditor(ui::service(), ui::locale(), parent) {}

AccountEditor::AccountEditor(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {
    load({});
}

void AccountEditor::load(const QString &uid) {
    const SipAccount *existing = !uid.isEmpty() ? service.accountByUid(uid) : nullptr;
    const SipAccount account = existing ? existing->copy() : SipService::newAccountTemplate();
    accountUid = account.uid;
    fresh = existing == nullptr;
    label = account.label;
    domain = account.domain;
    user = account.user;
    password = account.password;
    displayName = account.displayName;
    transport = account.transport;
    srtp = int(account.srtp);
    voicemailNumber = account.voicemailNumber;
    pickupCode = account.pickupCode;
    const LineForwarding forwarding = service.forwardingOf(account.uid);
    forwardAlways = forwarding.always;
    forwardBusy = forwarding.busy;
    forwardNoAnswer = forwarding.noAnswer;
    forwardNoAnswerSeconds = forwarding.noAnswerSeconds;
    intercomAnswer = service.intercomAnswerOn(account.uid);
    forwardingText.clear();
    values.clear();
    texts.clear();
    for (const settings::TransportChoice &choice :
         settings::transportChoices(service.tlsAvailable(), locale.lang())) {
        values.append(choice.value);
        texts.append(choice.text);
    }
    serverText.clear();
    userText.clear();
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
    emit forwardingChanged();
    emit errorsChanged();
}

bool AccountEditor::forwardingSet() const {
    return !forwardAlways.trimmed().isEmpty() || !forwardBusy.trimmed().isEmpty() ||
           !forwardNoAnswer.trimmed().isEmpty() || intercomAnswer;
}

QString AccountEditor::transportText() const {
    return settings::transportText(transport, locale.lang());
}

bool AccountEditor::submit() {
    settings::EditorForm form;
    form.label = label;
    form.domain = domain;
    form.user = user;
    form.password = password;
    form.displayName = displayName;
    form.transport = transport.isEmpty() ? QStringLiteral("udp") : transport;
    form.srtp = srtpMode(srtp);
    form.voicemailNumber = voicemailNumber;
    form.pickupCode = pickupCode;
    const settings::EditorErrors errors = settings::validate(form, locale.lang());
    serverText = errors.server;
    userText = errors.user;
    forwardingText.clear();
    if (!errors.ok()) {
        emit errorsChanged();
        return false;
    }
    const SipAccount *existing = accountUid.isEmpty() ? nullptr : service.accountByUid(accountUid);
    SipAccount account = existing ? existing->copy() : SipService::newAccountTemplate();
    if (!accountUid.isEmpty())
        account.uid = accountUid;
    settings::writeInto(form, account);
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
