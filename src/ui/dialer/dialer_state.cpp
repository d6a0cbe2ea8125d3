// The number field and the dial-pad keys.
#include "dialer_state.h"

#include "dialer_rules.h"
#include "home_screen_rules.h"
#include "l10n.h"
#include "navigation.h"
#include "qml_singletons.h"
#include "sip_service.h"

DialerState::DialerState(QObject *parent) : DialerState(ui::service(), ui::locale(), parent) {}

DialerState::DialerState(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {
    connect(&service, &SipService::changed, this, &DialerState::onServiceChanged);
    // The notice and error text are built in the current language on each read, so passing the
    // signal on is enough to refresh them.
    connect(&locale, &LocaleController::changed, this, &DialerState::changed);
    // Run once by hand, so that a number already waiting in the service fills the field from the
    // start.
    onServiceChanged();
}

void DialerState::setNumber(const QString &text) {
    if (text == numberText)
        return;
    numberText = text;
    emit changed();
    dropOutdatedPendingDial();
}

// Callers must assign numberText first, because it is what gets compared. With "100" waiting and
// "1005" typed, the waiting number goes; left in place, onServiceChanged would write "100" back
// over the user's text at the next change.
void DialerState::dropOutdatedPendingDial() {
    // A number of the user's own replaces one waiting for a line.
    if (service.pendingDial() && *service.pendingDial() != numberText)
        service.dropPendingDial();
}

bool DialerState::canCall() const {
    return service.registered() && !numberText.isEmpty();
}

QString DialerState::notice() const {
    return screen::dialerNotice(service, locale.lang());
}

QString DialerState::errorText() const {
    return screen::errorBannerText(service, locale.lang());
}

screen::LineChip DialerState::lineChip() const {
    return screen::lineChip(service);
}

void DialerState::setNavigation(Navigation *navigation) {
    if (nav == navigation)
        return;
    nav = navigation;
    emit navigationChanged();
}

void DialerState::press(const QString &key) {
    const ActiveCall *call = service.activeCall();
    // Without a navigation object no second call counts as being added, so a connected call gets
    // the tone and the field stays untouched.
    if (call && call->isConfirmed() && !(nav && nav->addingCall())) {
        service.sendDtmf(key);
        return;
    }
    numberText += key;
    emit changed();
    dropOutdatedPendingDial();
}

void DialerState::call() {
    service.makeCall(numberText);
}

void DialerState::submitNumber() {
    if (service.registered())
        call();
}

void DialerState::backspace() {
    if (numberText.isEmpty())
        return;
    numberText.chop(1);
    emit changed();
    dropOutdatedPendingDial();
}

void DialerState::pickNumber(const QString &number) {
    numberText = number;
    emit changed();
    dropOutdatedPendingDial();
    showDialer();
}

void DialerState::callNumber(const QString &number) {
    // A different number still waiting for a line is dropped in here, before the new call is
    // placed.
    pickNumber(number);
    service.makeCall(number);
}

void DialerState::callContact(const QString &number) {
    showDialer();
    service.makeCall(number);
}

void DialerState::showDialer() {
    if (nav)
        nav->returnToCall();
}

void DialerState::onServiceChanged() {
    // A number handed over from outside (a link, the command port) fills the
    // field.
    if (service.pendingDial() && numberText != *service.pendingDial())
        numberText = *service.pendingDial();
    // One that is only offered fills it once, on the dialer page, for the
    // user to call or not.
    if (const std::optional<QString> offered = service.takeOfferedNumber()) {
        numberText = *offered;
        showDialer();
    }
    // Sent even when the number stayed the same, since canCall, the notice, the error text and the
    // line chip also depend on the service.
    emit changed();
}
