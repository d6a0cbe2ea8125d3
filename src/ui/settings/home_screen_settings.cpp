// The settings page and the pages it opens: account tiles, device choices,
// option switches, the account editor's checks, the codec order and the
// About block; plus the home screen's always-on-top switch.
#include "home_screen.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QDesktopServices>

#ifndef TORVI_PROMO_URL
// The build can define its own address. The host shown to the user is a separate text and is not
// derived from it, so both must be changed together.
#define TORVI_PROMO_URL "https://merindo.example"
#endif
#ifndef TORVI_PROMO_HOST
#define TORVI_PROMO_HOST "merindo.example"
#endif

namespace settings {

// Works only from its arguments, so the same account and context give the same tile. The context
// holds what depends on all accounts together and is built once per list by accountTiles.
AccountTile accountTile(const SipAccount &account, const LineContext &context, AppLang lang) {
    AccountTile tile;
    tile.uid = account.uid;
    tile.title = account.title();
    // With no active account selectedUid is empty; the first test keeps an account with an empty
    // uid from counting as selected then.
    tile.selected = !context.selectedUid.isEmpty() && account.uid == context.selectedUid;
    // A line is live when all lines are active or when it is the selected one. Other lines show
    // grey and the passive text, whatever their stored status says.
    tile.live = context.allLinesActive || tile.selected;
    if (tile.live) {
        const screen::StatusLook look = screen::statusOf(account.status);
        tile.dot = look.color;
        tile.status = T(lang, look.text);
    } else {
        tile.dot = screen::grey;
        tile.status = T(lang, TextKey::passiveLine);
    }
    // The first text that applies wins: the status text of a live line, then user@domain for an
    // account with a label, then the general status. A passive line skips its status text, which
    // could be left over from when it was live.
    if (tile.live && !account.statusText.isEmpty())
        tile.subtitle = account.statusText;
    else if (!account.label.isEmpty())
        tile.subtitle = account.user + QLatin1Char('@') + account.domain;
    else
        tile.subtitle = tile.status;
    // With a single account there is nothing to tell apart, so it gets no badge. With several, the
    // selected one is marked as the outgoing line when all are active, otherwise as the active
    // one.
    if (tile.selected && context.accountCount > 1)
        tile.badge =
            T(lang, context.allLinesActive ? TextKey::lineBadgeOutgoing : TextKey::lineBadgeActive);
    if (!tile.selected) {
        tile.lineEntry =
            T(lang, context.allLinesActive ? TextKey::callFromThisLine : TextKey::useThisLine);
        // With all lines active the entry only picks the line to call from and stays enabled
        // during a call. Otherwise it would switch the active line, which is blocked while any
        // call exists.
        tile.lineEntryEnabled = context.allLinesActive || !context.anyCall;
    }
    return tile;
}

QList<AccountTile> accountTiles(SipService &service, AppLang lang) {
    LineContext context;
    // Without an active account selectedUid stays empty and no tile is selected.
    if (const SipAccount *active = service.activeAccount())
        context.selectedUid = active->uid;
    context.allLinesActive = service.allLinesActive;
    context.accountCount = int(service.accounts.size());
    context.anyCall = !service.calls.isEmpty();
    QList<AccountTile> out;
    for (const SipAccount &account : service.accounts)
        out.append(accountTile(account, context, lang));
    return out;
}

// Builds the entries and finds the one to show as chosen. With the default included, devices 3 and
// 4 and a stored id of 7, the id is unknown, so -1 is looked for and the system default at
// position 0 is chosen. With a stored id of 4 the position is 2, because the default comes first.
DeviceChoice deviceChoice(const QList<AudioDevice> &devices, int selectedId, bool includeDefault,
                          AppLang lang) {
    const QString systemDefault = T(lang, TextKey::systemDefault);
    const bool known =
        std::any_of(devices.begin(), devices.end(),
                    [selectedId](const AudioDevice &d) { return d.index == selectedId; });
    // An unplugged device falls back to the system default in what is shown; the stored id itself
    // is not touched here.
    const int selected = known ? selectedId : -1;
    DeviceChoice choice;
    if (includeDefault)
        choice.entries.append({-1, systemDefault});
    for (const AudioDevice &device : devices)
        choice.entries.append({device.index, device.index < 0 ? systemDefault : device.name});
    // Ends at the first match, so if the list holds a negative device index besides the added
    // default, the added one is chosen.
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

// The values are seconds, 0 meaning at once. delayIndex searches this list, so a stored delay that
// is not in it has no chosen entry.
QList<Choice> delayChoices(AppLang lang) {
    QList<Choice> out{{0, T(lang, TextKey::instantly)}};
    for (int seconds : {2, 5, 10})
        out.append({seconds, l10n::seconds(lang, seconds)});
    return out;
}

// A folder the user chose is shown as it is. The default folder gets a suffix that marks it as
// such, and when even that is unknown a general text stands in.
QString recordFolderSubtitle(const QString &recordDir, const QString &defaultDir, AppLang lang) {
    if (!recordDir.isEmpty())
        return recordDir;
    if (!defaultDir.isEmpty())
        return defaultDir + QStringLiteral("  ") + T(lang, TextKey::defaultSuffix);
    return T(lang, TextKey::defaultLocation);
}

// An empty list is taken to mean that no account has been set up yet, so the text says that
// instead of counting zero of zero.
QString codecsSubtitle(const QList<Codec> &codecs, AppLang lang) {
    if (codecs.isEmpty())
        return T(lang, TextKey::codecsNeedAccount);
    const auto enabled =
        std::count_if(codecs.begin(), codecs.end(), [](const Codec &c) { return c.enabled(); });
    return l10n::advancedCodecsSubtitle(lang, enabled, codecs.size());
}

// Empty parts are left out before joining, so no separator stands alone; with both empty the line
// is empty.
QString aboutLine(const QString &version, const QString &engineVersion, AppLang lang) {
    QStringList parts;
    if (!version.isEmpty())
        parts.append(l10n::versionLabel(lang, version));
    // The engine's text already names its SIP stack and version.
    if (!engineVersion.isEmpty())
        parts.append(engineVersion);
    return parts.join(QStringLiteral("  ·  "));
}

// Converts a position in the list before the move into one after the moved row was taken out.
// Moving down, the rows behind it have shifted up by one: from 1 to 3 gives 2. Moving up, nothing
// before the target has shifted: from 3 to 1 gives 1.
int dropIndex(int from, int to) {
    return from < to ? to - 1 : to;
}

QList<Codec> reordered(QList<Codec> codecs, int from, int to) {
    // The target may equal the size, which means behind the last row; the source must be a real
    // row. Anything else returns the list as it came.
    if (from < 0 || from >= codecs.size() || to < 0 || to > codecs.size())
        return codecs;
    // Taking out must come before inserting, as dropIndex counts on it. With A, B, C, D, from 0 to
    // 2 leaves B, C, D and inserts at 1: B, A, C, D, with A before C as asked.
    const Codec moved = codecs.takeAt(from);
    codecs.insert(dropIndex(from, to), moved);
    return codecs;
}

// Spaces alone count as empty, in line with writeInto, which trims the same fields. Both fields
// are checked even if the first fails, so the user sees both errors at once.
EditorErrors validate(const EditorForm &form, AppLang lang) {
    EditorErrors errors;
    if (form.domain.trimmed().isEmpty())
        errors.server = T(lang, TextKey::serverRequired);
    if (form.user.trimmed().isEmpty())
        errors.user = T(lang, TextKey::usernameRequired);
    return errors;
}

// Writes into an account the caller prepared and leaves its uid alone. The password is the one
// text that is not trimmed, since a space may be part of it.
void writeInto(const EditorForm &form, SipAccount &account) {
    account.label = form.label.trimmed();
    account.domain = form.domain.trimmed();
    account.user = form.user.trimmed();
    account.password = form.password;
    account.displayName = form.displayName.trimmed();
    account.transport = form.transport;
    account.srtp = form.srtp;
}

QList<TransportChoice> transportChoices(bool tlsAvailable, AppLang lang) {
    QList<TransportChoice> out{{QStringLiteral("udp"), T(lang, TextKey::udpDefault)},
                               {QStringLiteral("tcp"), QStringLiteral("TCP")}};
    if (tlsAvailable)
        out.append({QStringLiteral("tls"), T(lang, TextKey::tlsEncrypted)});
    return out;
}

QString transportText(const QString &transport, AppLang lang) {
    // Searches with TLS included even if it is not on offer, so an account stored with tls still
    // gets its proper name.
    for (const TransportChoice &choice : transportChoices(true, lang)) {
        if (choice.value == transport)
            return choice.text;
    }
    // An unknown transport is shown in capitals: sctp becomes SCTP.
    return transport.toUpper();
}

} // namespace settings

namespace {

// Plain variants serve two purposes: QML can read them directly, and refresh can compare old and
// new contents with a simple !=.
QVariantList asList(const QList<settings::Choice> &choices) {
    QVariantList out;
    for (const settings::Choice &choice : choices)
        out.append(QVariantMap{{QStringLiteral("value"), choice.value},
                               {QStringLiteral("text"), choice.text}});
    return out;
}

QVariantMap asMap(const settings::DeviceChoice &choice) {
    return {{QStringLiteral("entries"), asList(choice.entries)},
            {QStringLiteral("currentIndex"), choice.currentIndex},
            {QStringLiteral("shown"), choice.shown}};
}

// Numbers other than 1 and 2, including the 0 that toInt gives for text that is no number, mean
// disabled.
SrtpMode srtpMode(int value) {
    return value == 1 ? SrtpMode::optional : value == 2 ? SrtpMode::mandatory : SrtpMode::disabled;
}

} // namespace

// Takes the service and the language from ui::service and ui::locale, so provideQmlSingletons must
// have run before QML creates this object. The launcher is kept as a function, so that opening a
// link can be replaced.
SettingsState::SettingsState(QObject *parent)
    : QObject(parent), launcher([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      service(ui::service()), locale(ui::locale()) {}

// Runs after QML has set the object's initial properties. The refresh at the end is needed because
// the signals only report later changes, and the lists would stay empty until the first one.
void SettingsState::componentComplete() {
    connect(&service, &SipService::changed, this, &SettingsState::refresh);
    connect(&locale, &LocaleController::changed, this, &SettingsState::refresh);
    refresh();
}

SettingsState::~SettingsState() {
    // Cuts the connections before the members are destroyed, so no signal can reach refresh on a
    // half-destroyed object.
    disconnect(&service, nullptr, this, nullptr);
    disconnect(&locale, nullptr, this, nullptr);
}

// Rebuilds the tiles, choices and codec rows in full and compares each group with what QML already
// has. Each group has its own signal, sent only on a real difference, so an unrelated change in
// the service does not rebuild a list the user is working with.
void SettingsState::refresh() {
    const AppLang now = lang();
    QVariantList newTiles;
    for (const settings::AccountTile &tile : settings::accountTiles(service, now)) {
        newTiles.append(QVariantMap{{QStringLiteral("uid"), tile.uid},
                                    {QStringLiteral("title"), tile.title},
                                    {QStringLiteral("selected"), tile.selected},
                                    {QStringLiteral("live"), tile.live},
                                    {QStringLiteral("dot"), tile.dot},
                                    {QStringLiteral("status"), tile.status},
                                    {QStringLiteral("subtitle"), tile.subtitle},
                                    {QStringLiteral("badge"), tile.badge},
                                    {QStringLiteral("lineEntry"), tile.lineEntry},
                                    {QStringLiteral("lineEntryEnabled"), tile.lineEntryEnabled}});
    }
    if (newTiles != tiles) {
        tiles = newTiles;
        emit tilesChanged();
    }

    const QVariantList newDelays = asList(settings::delayChoices(now));
    const QVariantMap newMicrophone =
        asMap(settings::deviceChoice(service.microphones(), service.captureDevice, true, now));
    const QVariantMap newSpeaker =
        asMap(settings::deviceChoice(service.speakers(), service.playbackDevice, true, now));
    const QVariantMap newRing =
        asMap(settings::deviceChoice(service.ringDevices, service.ringDevice, false, now));
    // The four choices share one signal, so a difference in one replaces them all before it is
    // sent. A change of language shows up here too, because the texts are part of the comparison.
    if (newDelays != delays || newMicrophone != microphone || newSpeaker != speaker ||
        newRing != ring) {
        delays = newDelays;
        microphone = newMicrophone;
        speaker = newSpeaker;
        ring = newRing;
        emit choicesChanged();
    }

    QVariantList newCodecs;
    for (const Codec &codec : service.codecs) {
        newCodecs.append(QVariantMap{{QStringLiteral("id"), codec.id},
                                     {QStringLiteral("shortName"), codec.shortName()},
                                     {QStringLiteral("detail"), codec.detail()},
                                     {QStringLiteral("enabled"), codec.enabled()}});
    }
    if (newCodecs != codecRows) {
        codecRows = newCodecs;
        emit codecsChanged();
    }
    // Sent without a comparison: the switches, folders and subtitles are read straight from the
    // service, and no earlier values are kept to compare with.
    emit changed();
}

AppLang SettingsState::lang() const {
    return locale.lang();
}

bool SettingsState::showAllLinesSwitch() const {
    return service.accounts.size() > 1;
}

bool SettingsState::allLinesActive() const {
    return service.allLinesActive;
}

bool SettingsState::autoAnswer() const {
    return service.autoAnswer;
}

// A delay of 5 gives position 2 in the list 0, 2, 5, 10; a stored 3 is not on offer and gives -1.
int SettingsState::delayIndex() const {
    const QList<settings::Choice> choices = settings::delayChoices(lang());
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices[i].value == service.autoAnswerDelay)
            return int(i);
    }
    return -1;
}

bool SettingsState::autoRecord() const {
    return service.autoRecord;
}

QString SettingsState::recordDir() const {
    return service.recordDir;
}

void SettingsState::setDefaultDir(const QString &dir) {
    // Setting the same folder again sends no signal, so bindings are not evaluated for nothing.
    if (dir == defaultFolder)
        return;
    defaultFolder = dir;
    emit changed();
}

QString SettingsState::recordFolderSubtitle() const {
    return settings::recordFolderSubtitle(recordDir(), defaultFolder, lang());
}

QString SettingsState::codecsSubtitle() const {
    return settings::codecsSubtitle(service.codecs, lang());
}

void SettingsState::setVersionText(const QString &text) {
    if (text == version)
        return;
    version = text;
    emit changed();
}

QString SettingsState::aboutLine() const {
    return settings::aboutLine(version, service.engineVersion, lang());
}

QUrl SettingsState::promoUrl() {
    return QUrl(QStringLiteral(TORVI_PROMO_URL));
}

QString SettingsState::promoHost() {
    return QStringLiteral(TORVI_PROMO_HOST);
}

void SettingsState::setAllLinesActive(bool on) {
    QCoro::Task<> switching = service.setAllLinesActive(on);
    Q_UNUSED(switching);
}

void SettingsState::useLine(const QString &uid) {
    QCoro::Task<> selecting = service.selectAccount(uid);
    Q_UNUSED(selecting);
}

void SettingsState::deleteAccount(const QString &uid) {
    QCoro::Task<> deleting = service.deleteAccount(uid);
    Q_UNUSED(deleting);
}

QString SettingsState::deleteBody(const QString &uid) const {
    const SipAccount *account = service.accountByUid(uid);
    // An account that is already gone leaves the title empty instead of following a null pointer.
    return l10n::deleteAccountBody(lang(), account ? account->title() : QString());
}

// The value is written straight into the service's field, so this object announces the change
// itself. That happens before saving, and the page shows the new state without waiting for it. The
// other option setters below keep the same order.
void SettingsState::setAutoAnswer(bool on) {
    service.autoAnswer = on;
    emit changed();
    service.saveOptions();
}

void SettingsState::setAutoAnswerDelay(int seconds) {
    service.autoAnswerDelay = seconds;
    emit changed();
    service.saveOptions();
}

void SettingsState::setAutoRecord(bool on) {
    service.autoRecord = on;
    emit changed();
    service.saveOptions();
}

void SettingsState::setRecordDir(const QString &dir) {
    service.recordDir = dir;
    emit changed();
    service.saveOptions();
}

// Starts in the chosen folder, else in the default one; with neither known the result is an empty
// url.
QUrl SettingsState::pickerStart() const {
    const QString start = recordDir().isEmpty() ? defaultFolder : recordDir();
    return start.isEmpty() ? QUrl() : QUrl::fromLocalFile(start);
}

void SettingsState::chooseRecordFolder(const QUrl &folder) {
    setRecordDir(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
}

void SettingsState::refreshDevices() {
    QCoro::Task<> refreshing = service.refreshAudioDevices();
    Q_UNUSED(refreshing);
}

// The three arguments are microphone, speaker and ring device, in that order. Only the one being
// chosen gets a value. They share a type, so a swap would compile and change the wrong device.
void SettingsState::chooseMicrophone(int id) {
    QCoro::Task<> setting = service.setAudioDevices(id, std::nullopt, std::nullopt);
    Q_UNUSED(setting);
}

void SettingsState::chooseSpeaker(int id) {
    QCoro::Task<> setting = service.setAudioDevices(std::nullopt, id, std::nullopt);
    Q_UNUSED(setting);
}

void SettingsState::chooseRing(int id) {
    QCoro::Task<> setting = service.setAudioDevices(std::nullopt, std::nullopt, id);
    Q_UNUSED(setting);
}

void SettingsState::toggleCodec(const QString &id, bool enabled) {
    // Finds the codec by id in the service's current list; an id that is not there is ignored.
    for (const Codec &codec : service.codecs) {
        if (codec.id == id) {
            QCoro::Task<> toggling = service.toggleCodec(codec, enabled);
            Q_UNUSED(toggling);
            return;
        }
    }
}

void SettingsState::resetCodecs() {
    QCoro::Task<> resetting = service.resetCodecs();
    Q_UNUSED(resetting);
}

void SettingsState::moveCodec(int from, int to) {
    // The shown order stays until the service has applied the new one.
    QCoro::Task<> applying = service.applyCodecOrder(settings::reordered(service.codecs, from, to));
    Q_UNUSED(applying);
}

// The values an editor starts with. An empty or unknown uid gives the template's values and isNew
// true. The transports on offer depend on TLS, while transportText names the stored one even if it
// is not among them.
QVariantMap SettingsState::editorFor(const QString &uid) const {
    const SipAccount *existing = !uid.isEmpty() ? service.accountByUid(uid) : nullptr;
    const SipAccount account = existing ? existing->copy() : SipService::newAccountTemplate();
    const bool tls = service.tlsAvailable();
    QVariantList transports;
    for (const settings::TransportChoice &choice : settings::transportChoices(tls, lang()))
        transports.append(QVariantMap{{QStringLiteral("value"), choice.value},
                                      {QStringLiteral("text"), choice.text}});
    return {{QStringLiteral("uid"), account.uid},
            {QStringLiteral("isNew"), existing == nullptr},
            {QStringLiteral("label"), account.label},
            {QStringLiteral("domain"), account.domain},
            {QStringLiteral("user"), account.user},
            {QStringLiteral("password"), account.password},
            {QStringLiteral("displayName"), account.displayName},
            {QStringLiteral("transport"), account.transport},
            {QStringLiteral("transportText"), settings::transportText(account.transport, lang())},
            {QStringLiteral("transports"), transports},
            {QStringLiteral("srtp"), int(account.srtp)}};
}

// Returns the verdict and the error texts; the account is touched only when both checks pass. A
// key missing from the form reads as an empty text or 0, so a form without a domain fails the
// check.
QVariantMap SettingsState::submitEditor(const QVariantMap &form) {
    settings::EditorForm typed;
    typed.label = form.value(QStringLiteral("label")).toString();
    typed.domain = form.value(QStringLiteral("domain")).toString();
    typed.user = form.value(QStringLiteral("user")).toString();
    typed.password = form.value(QStringLiteral("password")).toString();
    typed.displayName = form.value(QStringLiteral("displayName")).toString();
    typed.transport = form.value(QStringLiteral("transport")).toString();
    if (typed.transport.isEmpty())
        typed.transport = QStringLiteral("udp");
    typed.srtp = srtpMode(form.value(QStringLiteral("srtp")).toInt());
    const settings::EditorErrors errors = settings::validate(typed, lang());
    if (errors.ok()) {
        const QString uid = form.value(QStringLiteral("uid")).toString();
        const SipAccount *existing = uid.isEmpty() ? nullptr : service.accountByUid(uid);
        // Starting from a copy of the stored account keeps what the form does not carry. A uid the
        // service does not know is still used, on top of the template.
        SipAccount account = existing ? existing->copy() : SipService::newAccountTemplate();
        if (!uid.isEmpty())
            account.uid = uid;
        settings::writeInto(typed, account);
        // Not awaited, so ok in the answer speaks for the form's contents and not for the result
        // of storing.
        QCoro::Task<> storing = service.upsertAccount(account);
        Q_UNUSED(storing);
    }
    return {{QStringLiteral("ok"), errors.ok()},
            {QStringLiteral("server"), errors.server},
            {QStringLiteral("user"), errors.user}};
}

void SettingsState::openPromo() {
    const QUrl url = promoUrl();
    // An empty launcher counts as a failure, just like one that returns false; both are logged and
    // reported to the page with the address, so the user can open it by hand.
    if (launcher && launcher(url))
        return;
    torviLog(QStringLiteral("[Torvi] openUrl: the launcher did not open %1").arg(url.toString()));
    emit linkFailed(l10n::linkOpenFailed(lang(), url.toString()));
}

void HomeScreen::setAlwaysOnTop(bool on) {
    // The window first; the stored value applies at the next start.
    if (win)
        win->setFlag(Qt::WindowStaysOnTopHint, on);
    // Without a window, only the remembered state and the stored preference change.
    onTop = on;
    emit changed();
    service.preferences.setFlag(QStringLiteral("alwaysOnTop"), on);
}
