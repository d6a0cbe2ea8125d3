#include "settings_rules.h"

#include "home_screen_rules.h"
#include "sip_service.h"

namespace settings {

AccountTile accountTile(const SipAccount &account, const LineContext &context, AppLang lang) {
    AccountTile tile;
    tile.uid = account.uid;
    tile.title = account.title();
    tile.selected = !context.selectedUid.isEmpty() && account.uid == context.selectedUid;
    tile.live = context.allLinesActive || tile.selected;
    if (tile.live) {
        const screen::StatusLook look = screen::statusOf(account.status);
        tile.dot = look.color;
        tile.status = T(lang, look.text);
    } else {
        tile.dot = screen::grey;
        tile.status = T(lang, TextKey::passiveLine);
    }
    if (tile.live && !account.statusText.isEmpty())
        tile.subtitle = account.statusText;
    else if (!account.label.isEmpty())
        tile.subtitle = account.user + QLatin1Char('@') + account.domain;
    else
        tile.subtitle = tile.status;
    if (tile.selected && context.accountCount > 1)
        tile.badge =
            T(lang, context.allLinesActive ? TextKey::lineBadgeOutgoing : TextKey::lineBadgeActive);
    if (!tile.selected) {
        tile.lineEntry =
            T(lang, context.allLinesActive ? TextKey::callFromThisLine : TextKey::useThisLine);
        tile.lineEntryEnabled = context.allLinesActive || !context.anyCall;
    }
    if (account.passwordState == PasswordState::unsaved)
        tile.note = T(lang, TextKey::passwordNotStoredYet);
    tile.voicemail = screen::voicemailText(account.voicemailNew, lang);
    const screen::VoicemailAction voicemail = screen::voicemailAction(&account);
    tile.voicemailButton = voicemail.shown;
    tile.voicemailEnabled = voicemail.enabled;
    return tile;
}

QList<AccountTile> accountTiles(const SipService &service, AppLang lang) {
    LineContext context;
    if (const SipAccount *active = service.activeAccount())
        context.selectedUid = active->uid;
    context.allLinesActive = service.allLinesActive();
    context.accountCount = int(service.accounts().size());
    context.anyCall = !service.calls().isEmpty();
    QList<AccountTile> out;
    for (const SipAccount &account : service.accounts())
        out.append(accountTile(account, context, lang));
    return out;
}

bool isSoundServerDefault(const QString &deviceName) {
    // The names under which ALSA lists the sound server's default routing.
    static const QStringList names{QStringLiteral("default"), QStringLiteral("sysdefault"),
                                   QStringLiteral("pulse"), QStringLiteral("pipewire")};
    return names.contains(deviceName.trimmed(), Qt::CaseInsensitive);
}

DeviceChoice deviceChoice(QList<AudioDevice> devices, int selectedId, bool includeDefault,
                          AppLang lang) {
    const QString systemDefault = T(lang, TextKey::systemDefault);
    devices.removeIf(
        [](const AudioDevice &d) { return d.index >= 0 && isSoundServerDefault(d.name); });
    const bool known =
        std::any_of(devices.begin(), devices.end(),
                    [selectedId](const AudioDevice &d) { return d.index == selectedId; });
    const int selected = known ? selectedId : -1;
    DeviceChoice choice;
    if (includeDefault)
        choice.entries.append({-1, systemDefault});
    for (const AudioDevice &device : devices)
        choice.entries.append({device.index, device.index < 0 ? systemDefault : device.name});
    for (qsizetype i = 0; i < choice.entries.size(); ++i) {
        if (choice.entries[i].value == selected) {
            choice.currentIndex = int(i);
            break;
        }
    }
    // A list without the system default and without the stored device still
    // names what the engine uses: its default.
    choice.shown =
        choice.currentIndex >= 0 ? choice.entries[choice.currentIndex].text : systemDefault;
    return choice;
}

QList<Choice> delayChoices(AppLang lang) {
    QList<Choice> out{{0, T(lang, TextKey::instantly)}};
    for (int seconds : {2, 5, 10})
        out.append({seconds, l10n::seconds(lang, seconds)});
    return out;
}

QString recordFolderSubtitle(const QString &recordDir, const QString &defaultDir, AppLang lang) {
    if (!recordDir.isEmpty())
        return recordDir;
    if (!defaultDir.isEmpty())
        return defaultDir + QStringLiteral("  ") + T(lang, TextKey::defaultSuffix);
    return T(lang, TextKey::defaultLocation);
}

QString codecsSubtitle(const QList<Codec> &codecs, AppLang lang) {
    if (codecs.isEmpty())
        return T(lang, TextKey::codecsNeedAccount);
    const auto enabled =
        std::count_if(codecs.begin(), codecs.end(), [](const Codec &c) { return c.enabled(); });
    return l10n::advancedCodecsSubtitle(lang, enabled, codecs.size());
}

QString versionText(const QString &name, const QString &build) {
    if (name.isEmpty() || build.isEmpty())
        return {};
    return name + QLatin1Char('+') + build;
}

QString aboutLine(const QString &version, const QString &engineVersion, AppLang lang) {
    QStringList parts;
    if (!version.isEmpty())
        parts.append(l10n::versionLabel(lang, version));
    // The engine's text already names its SIP stack and version.
    if (!engineVersion.isEmpty())
        parts.append(engineVersion);
    return parts.join(QStringLiteral("  ·  "));
}

int dropIndex(int from, int to) {
    return from < to ? to - 1 : to;
}

QList<Codec> reordered(QList<Codec> codecs, int from, int to) {
    if (from < 0 || from >= codecs.size() || to < 0 || to > codecs.size())
        return codecs;
    const Codec moved = codecs.takeAt(from);
    codecs.insert(dropIndex(from, to), moved);
    return codecs;
}

EditorErrors validate(const EditorForm &form, AppLang lang) {
    EditorErrors errors;
    if (form.domain.trimmed().isEmpty())
        errors.server = T(lang, TextKey::serverRequired);
    if (form.user.trimmed().isEmpty())
        errors.user = T(lang, TextKey::usernameRequired);
    return errors;
}

void writeInto(const EditorForm &form, SipAccount &account) {
    account.label = form.label.trimmed();
    account.domain = form.domain.trimmed();
    account.user = form.user.trimmed();
    account.password = form.password;
    account.displayName = form.displayName.trimmed();
    account.transport = form.transport;
    account.srtp = form.srtp;
    account.voicemailNumber = form.voicemailNumber.trimmed();
    account.pickupCode = form.pickupCode.trimmed();
}

QList<TransportChoice> transportChoices(bool tlsAvailable, AppLang lang) {
    QList<TransportChoice> out{{QStringLiteral("udp"), T(lang, TextKey::udpDefault)},
                               {QStringLiteral("tcp"), QStringLiteral("TCP")}};
    if (tlsAvailable)
        out.append({QStringLiteral("tls"), T(lang, TextKey::tlsEncrypted)});
    return out;
}

QString transportText(const QString &transport, AppLang lang) {
    for (const TransportChoice &choice : transportChoices(true, lang)) {
        if (choice.value == transport)
            return choice.text;
    }
    return transport.toUpper();
}

} // namespace settings
