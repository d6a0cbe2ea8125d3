// The home screen's rules: pages, the line status, the line menu, the
// duration text and the error banner.
#include "home_screen_rules.h"

#include "sip_service.h"

namespace screen {

StatusLook statusOf(RegistrationStatus status) {
    switch (status) {
    case RegistrationStatus::idle:
        // Leaves the switch for the grey look at the end, which also catches a value that no case
        // names. Without a default label the compiler can warn when a new status is not handled.
        break;
    case RegistrationStatus::registering:
        return {orange, TextKey::connecting};
    case RegistrationStatus::registered:
        return {green, TextKey::connected};
    case RegistrationStatus::failed:
        return {red, TextKey::error};
    case RegistrationStatus::waitingForKeyring:
        return {orange, TextKey::waitingForKeyring};
    }
    return {grey, TextKey::notConnected};
}

Page currentPage(std::optional<Page> chosen, bool registered) {
    if (chosen)
        return *chosen;
    return registered ? Page::Dialer : Page::Settings;
}

Page chosenAfterGoto(Page page, Page current) {
    return current == page ? Page::Dialer : page;
}

bool isWide(double width) {
    return width >= 600;
}

VoicemailMark voicemailMark(std::optional<int> newMessages) {
    // -1 means that messages wait but no count was given; the other values below 1 hide the mark.
    // So 0 shows nothing, -1 a plain dot, 5 shows "5" and 100 shows "99+".
    if (!newMessages || (*newMessages <= 0 && *newMessages != -1))
        return {};
    if (*newMessages == -1)
        return {true, {}};
    return {true, *newMessages > 99 ? QStringLiteral("99+") : QString::number(*newMessages)};
}

QString voicemailText(std::optional<int> newMessages, AppLang lang) {
    if (!newMessages)
        return {};
    // The count is not capped here: for 150 the mark reads "99+" while this text says 150.
    if (*newMessages > 0)
        return T(lang, TextKey::voicemailNew).arg(*newMessages);
    if (*newMessages == -1)
        return T(lang, TextKey::voicemailWaiting);
    return {};
}

VoicemailAction voicemailAction(const SipAccount *line) {
    if (!line || line->voicemailTarget().isEmpty())
        return {};
    // A line with a voicemail target that is not registered keeps the action visible but disabled.
    return {true, line->status == RegistrationStatus::registered};
}

Badge statusBadge(const SipService &service, AppLang lang) {
    const SipAccount *line = service.activeAccount();
    // Badge is filled by position, so the values must follow the order of the struct's fields.
    if (!line)
        return {grey, T(lang, TextKey::noAccount), false, {}, service.doNotDisturbOn()};
    const StatusLook look = statusOf(line->status);
    const VoicemailMark mark = voicemailMark(line->voicemailNew);
    const bool quiet = service.doNotDisturbOn(line->uid);
    // With several lines the title takes the place of the status text, and the status shows only
    // in the colour.
    if (service.accounts().size() > 1)
        return {look.color, line->title(), true, mark, quiet};
    return {look.color, T(lang, look.text), false, mark, quiet};
}

QString switcherHeading(AppLang lang, bool allLinesActive, int registeredCount, int accountCount) {
    if (!allLinesActive)
        return T(lang, TextKey::activeLine);
    return QStringLiteral("%1  (%2/%3)")
        .arg(T(lang, TextKey::outgoingLine))
        .arg(registeredCount)
        .arg(accountCount);
}

QList<SwitcherEntry> switcherEntries(const SipService &service, AppLang lang) {
    const SipAccount *active = service.activeAccount();
    QList<SwitcherEntry> entries;
    for (const SipAccount &line : service.accounts()) {
        const bool isActive = active && line.uid == active->uid;
        // When not all lines are active, the ones not chosen are grey whatever their status: a
        // failed line among them shows grey, not red.
        const bool coloured = service.allLinesActive() || isActive;
        entries.append({line.uid, line.title(), coloured ? statusOf(line.status).color : grey,
                        isActive, voicemailMark(line.voicemailNew),
                        voicemailText(line.voicemailNew, lang)});
    }
    return entries;
}

QString durationText(std::chrono::milliseconds duration) {
    // Part seconds are cut off, not rounded: 59,999 ms reads "00:59". A negative duration reads
    // "00:00".
    const qint64 seconds = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString errorBannerText(const SipService &service, AppLang lang) {
    // One reason is shown at a time, in this order: the last error as the service worded it, then
    // a keyring problem, then the kept preferences. The last of these appears only while neither
    // of the others applies.
    if (!service.lastError().isEmpty())
        return service.lastError();
    switch (service.keyringProblem()) {
    case KeyringProblem::locked:
        return T(lang, TextKey::keyringLocked);
    case KeyringProblem::keyDamaged:
        return T(lang, TextKey::vaultKeyDamaged);
    case KeyringProblem::none:
        break;
    }
    if (service.keptPreferences())
        return T(lang, TextKey::preferencesKept).arg(*service.keptPreferences());
    return {};
}

} // namespace screen
