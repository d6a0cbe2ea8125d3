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
    // The whole name must match, apart from case and outer spaces: " Pulse " counts, "pulse
    // monitor" does not.
    return names.contains(deviceName.trimmed(), Qt::CaseInsensitive);
}

ChoiceList deviceChoice(QList<AudioDevice> devices, int selectedId, bool includeDefault,
                        AppLang lang) {
    const QString systemDefault = T(lang, TextKey::systemDefault);
    devices.removeIf(
        [](const AudioDevice &d) { return d.index >= 0 && isSoundServerDefault(d.name); });
    const bool known =
        std::any_of(devices.begin(), devices.end(),
                    [selectedId](const AudioDevice &d) { return d.index == selectedId; });
    const int selected = known ? selectedId : -1;
    ChoiceList choice;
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
    // Moving entry 1 to position 4 inserts at 3; moving entry 4 to position 1 inserts at 1. A `to`
    // equal to from or from + 1 leaves the order as it was.
    return from < to ? to - 1 : to;
}

QList<Codec> reordered(QList<Codec> codecs, int from, int to) {
    // `to` may equal the size, meaning behind the last entry, while from must name an existing
    // one. With three codecs, from 0 and to 3 inserts at 2, the end of the list that takeAt has
    // shortened.
    if (from < 0 || from >= codecs.size() || to < 0 || to > codecs.size())
        return codecs;
    const Codec moved = codecs.takeAt(from);
    codecs.insert(dropIndex(from, to), moved);
    return codecs;
}

QList<Choice> transportChoices(bool tlsAvailable, AppLang lang) {
    QList<Choice> out{{int(Transport::udp), transportText(Transport::udp, lang)},
                      {int(Transport::tcp), transportText(Transport::tcp, lang)}};
    if (tlsAvailable)
        out.append({int(Transport::tls), transportText(Transport::tls, lang)});
    return out;
}

QString transportText(Transport transport, AppLang lang) {
    switch (transport) {
    case Transport::tcp:
        return QStringLiteral("TCP");
    case Transport::tls:
        return T(lang, TextKey::tlsEncrypted);
    case Transport::udp:
        break;
    }
    return T(lang, TextKey::udpDefault);
}

QList<Choice> srtpChoices(AppLang lang) {
    QList<Choice> out;
    for (SrtpMode mode : {SrtpMode::disabled, SrtpMode::optional, SrtpMode::mandatory})
        out.append({int(mode), srtpText(mode, lang)});
    return out;
}

QString srtpText(SrtpMode mode, AppLang lang) {
    switch (mode) {
    case SrtpMode::optional:
        return T(lang, TextKey::srtpOptional);
    case SrtpMode::mandatory:
        return T(lang, TextKey::srtpMandatory);
    case SrtpMode::disabled:
        break;
    }
    return T(lang, TextKey::srtpDisabled);
}

ChoiceList editorChoice(QList<Choice> entries, int value, const QString &shown) {
    ChoiceList choice;
    choice.entries = std::move(entries);
    for (qsizetype i = 0; i < choice.entries.size(); ++i) {
        if (choice.entries[i].value == value) {
            choice.currentIndex = int(i);
            break;
        }
    }
    choice.shown = shown;
    return choice;
}

QString problemText(LineProblem problem, AppLang lang) {
    switch (problem) {
    case LineProblem::serverMissing:
        return T(lang, TextKey::serverRequired);
    case LineProblem::userMissing:
        return T(lang, TextKey::usernameRequired);
    case LineProblem::outboundProxyInvalid:
        return T(lang, TextKey::outboundProxyInvalid);
    case LineProblem::authUserInvalid:
    case LineProblem::turnUserInvalid:
        return T(lang, TextKey::userNameInvalid);
    case LineProblem::expiresOutOfRange:
        return T(lang, TextKey::expiresOutOfRange);
    case LineProblem::stunServerInvalid:
        return T(lang, TextKey::stunServerInvalid);
    case LineProblem::turnNeedsServer:
        return T(lang, TextKey::turnNeedsServer);
    case LineProblem::turnPasswordInvalid:
        return T(lang, TextKey::passwordInvalid);
    case LineProblem::keepaliveOutOfRange:
        return T(lang, TextKey::keepaliveOutOfRange);
    }
    return {};
}

} // namespace settings
