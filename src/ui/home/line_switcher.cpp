// The line status and the line menu, read from the service at every change.
#include "line_switcher.h"

#include "home_screen_rules.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "switcher_entry_model.h"

// The constructor QML can use, as it needs no arguments. The service and locale are kept as
// references, so both must outlive this object.
LineSwitcher::LineSwitcher(QObject *parent) : LineSwitcher(ui::service(), ui::locale(), parent) {}

LineSwitcher::LineSwitcher(const SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale), entryModel(new SwitcherEntryModel(this)) {
    connect(&service, &SipService::changed, this, &LineSwitcher::onServiceChanged);
    connect(&locale, &LocaleController::changed, this, &LineSwitcher::onServiceChanged);
    // The signals report only later changes, so the entries are filled once here.
    onServiceChanged();
}

screen::Badge LineSwitcher::badge() const {
    return screen::statusBadge(service, locale.lang());
}

screen::VoicemailAction LineSwitcher::voicemailEntry() const {
    return screen::voicemailAction(service.activeAccount());
}

QString LineSwitcher::activeUid() const {
    const SipAccount *line = service.activeAccount();
    return line ? line->uid : QString();
}

bool LineSwitcher::lineDoNotDisturb() const {
    const SipAccount *line = service.activeAccount();
    // Without an active line this is false, and the null check must come before the uid is read.
    return line && service.doNotDisturbOn(line->uid);
}

bool LineSwitcher::allDoNotDisturb() const {
    return service.doNotDisturbOn();
}

bool LineSwitcher::hasMenu() const {
    return service.accounts().size() >= 2;
}

bool LineSwitcher::allowed() const {
    return service.canSwitchAccount();
}

QString LineSwitcher::tooltip() const {
    // With one line or none the tooltip is empty; from two lines on, its text depends on whether
    // switching is allowed.
    if (!hasMenu())
        return {};
    return T(locale.lang(), allowed() ? TextKey::switchLine : TextKey::cannotSwitchDuringCall);
}

QString LineSwitcher::heading() const {
    return screen::switcherHeading(locale.lang(), service.allLinesActive(),
                                   service.registeredCount(), int(service.accounts().size()));
}

void LineSwitcher::onServiceChanged() {
    // The entries are set before the signal, so handlers of changed find them up to date. The
    // other properties are computed from the service at each read, so they need only the signal.
    entryModel->set(screen::switcherEntries(service, locale.lang()));
    emit changed();
}
