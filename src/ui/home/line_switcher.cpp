// The line status and the line menu, read from the service at every change.
#include "line_switcher.h"

#include "home_screen_rules.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "switcher_entry_model.h"

LineSwitcher::LineSwitcher(QObject *parent) : LineSwitcher(ui::service(), ui::locale(), parent) {}

LineSwitcher::LineSwitcher(const SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale), entryModel(new SwitcherEntryModel(this)) {
    connect(&service, &SipService::changed, this, &LineSwitcher::onServiceChanged);
    connect(&locale, &LocaleController::changed, this, &LineSwitcher::onServiceChanged);
    onServiceChanged();
}

QColor LineSwitcher::badgeColor() const {
    return screen::statusBadge(service, locale.lang()).color;
}

QString LineSwitcher::badgeText() const {
    return screen::statusBadge(service, locale.lang()).text;
}

bool LineSwitcher::badgeArrow() const {
    return screen::statusBadge(service, locale.lang()).arrow;
}

bool LineSwitcher::badgeVoicemail() const {
    return screen::statusBadge(service, locale.lang()).voicemail.shown;
}

QString LineSwitcher::badgeVoicemailCount() const {
    return screen::statusBadge(service, locale.lang()).voicemail.count;
}

bool LineSwitcher::voicemailEntryShown() const {
    return screen::voicemailAction(service.activeAccount()).shown;
}

bool LineSwitcher::voicemailEntryEnabled() const {
    return screen::voicemailAction(service.activeAccount()).enabled;
}

bool LineSwitcher::badgeDoNotDisturb() const {
    return screen::statusBadge(service, locale.lang()).doNotDisturb;
}

QString LineSwitcher::activeUid() const {
    const SipAccount *line = service.activeAccount();
    return line ? line->uid : QString();
}

bool LineSwitcher::lineDoNotDisturb() const {
    const SipAccount *line = service.activeAccount();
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
    if (!hasMenu())
        return {};
    return T(locale.lang(), allowed() ? TextKey::switchLine : TextKey::cannotSwitchDuringCall);
}

QString LineSwitcher::heading() const {
    return screen::switcherHeading(locale.lang(), service.allLinesActive(),
                                   service.registeredCount(), int(service.accounts().size()));
}

void LineSwitcher::onServiceChanged() {
    entryModel->set(screen::switcherEntries(service, locale.lang()));
    emit changed();
}
