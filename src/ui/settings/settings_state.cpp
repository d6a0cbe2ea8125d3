/*
 * Feeds the settings page from the service and the locale. The plain getters read the service each
 * time QML asks, while the account tiles and the four choice models are copies that refresh()
 * rebuilds. componentComplete() fills those copies first and subscribes to both sources; from then
 * on a change in either runs refresh(), which ends by emitting changed(). The setters hand the
 * value to the service and keep nothing here, so the page sees the outcome through the same path.
 * Only the default folder and the version text are stored in this object, set from QML.
 */
#include "settings_state.h"

#include "choice_model.h"
#include "home_screen_rules.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_service.h"
#include "torvi_log.h"

#include "link_opener.h"

#include <QPointer>

#include <algorithm>

#ifndef TORVI_PROMO_URL
// The address and the host shown for it are separate macros, so a build that defines one has to
// define the other to match.
#define TORVI_PROMO_URL "https://merindo.example"
#endif
#ifndef TORVI_PROMO_HOST
#define TORVI_PROMO_HOST "merindo.example"
#endif

// The service and the locale are held by reference and used again in the destructor, so both must
// outlive this object. The models are its children and go with it.
SettingsState::SettingsState(QObject *parent)
    : QObject(parent), launcher([](const QUrl &url) { return desktop::openLink(url); }),
      service(ui::service()), locale(ui::locale()), delays(new ChoiceModel(this)),
      microphone(new ChoiceModel(this)), speaker(new ChoiceModel(this)),
      ring(new ChoiceModel(this)) {}

void SettingsState::componentComplete() {
    connect(&service, &SipService::changed, this, &SettingsState::refresh);
    connect(&locale, &LocaleController::changed, this, &SettingsState::refresh);
    refresh();
}

SettingsState::~SettingsState() {
    // ~QObject would drop these connections too, but only after this class's members are
    // destroyed; refresh() must not run in between.
    disconnect(&service, nullptr, this, nullptr);
    disconnect(&locale, nullptr, this, nullptr);
}

void SettingsState::refresh() {
    const AppLang now = lang();
    QVariantList newTiles;
    for (const settings::AccountTile &tile : settings::accountTiles(service, now)) {
        newTiles.append(QVariant::fromValue(tile));
    }
    // QVariant compares through AccountTile's operator==, so a new field there takes part as well
    // and a change in it reaches QML.
    if (newTiles != tiles) {
        tiles = newTiles;
        emit tilesChanged();
    }

    const QList<settings::Choice> delayEntries = settings::delayChoices(now);
    // The stored delay's entry; none when it is not one of them.
    const auto stored =
        std::find_if(delayEntries.cbegin(), delayEntries.cend(), [&](const settings::Choice &c) {
            return c.value == service.autoAnswerDelay();
        });
    // The position in the list, not the seconds: a stored 5 among 0, 2, 5 and 10 gives 2, and a
    // stored 3 gives -1 with an empty text.
    const int delay = stored == delayEntries.cend() ? -1 : int(stored - delayEntries.cbegin());
    delays->set({delayEntries, delay, delay >= 0 ? delayEntries[delay].text : QString()});
    microphone->set(
        settings::deviceChoice(service.microphones(), service.captureDevice(), true, now));
    speaker->set(settings::deviceChoice(service.speakers(), service.playbackDevice(), true, now));
    ring->set(settings::deviceChoice(service.ringDevices(), service.ringDevice(), false, now));

    // Emitted without a comparison, because the plain getters keep no earlier value to compare
    // with.
    emit changed();
}

AppLang SettingsState::lang() const {
    return locale.lang();
}

bool SettingsState::showAllLinesSwitch() const {
    return service.accounts().size() > 1;
}

bool SettingsState::allLinesActive() const {
    return service.allLinesActive();
}

bool SettingsState::autoAnswer() const {
    return service.autoAnswer();
}

bool SettingsState::autoRecord() const {
    return service.autoRecord();
}

QString SettingsState::recordDir() const {
    return service.recordDir();
}

void SettingsState::setDefaultDir(const QString &dir) {
    // Writing the same folder again, as a QML binding may, must not notify every reader of
    // changed().
    if (dir == defaultFolder)
        return;
    defaultFolder = dir;
    emit changed();
}

QString SettingsState::recordFolderSubtitle() const {
    return settings::recordFolderSubtitle(recordDir(), defaultFolder, lang());
}

QString SettingsState::codecsSubtitle() const {
    return settings::codecsSubtitle(service.codecs(), lang());
}

void SettingsState::setVersionText(const QString &text) {
    if (text == version)
        return;
    version = text;
    emit changed();
}

QString SettingsState::errorText() const {
    return screen::errorBannerText(service, lang());
}

QString SettingsState::aboutLine() const {
    return settings::aboutLine(version, service.engineVersion(), lang());
}

QUrl SettingsState::promoUrl() {
    return QUrl(QStringLiteral(TORVI_PROMO_URL));
}

QString SettingsState::promoHost() {
    return QStringLiteral(TORVI_PROMO_HOST);
}

void SettingsState::setAllLinesActive(bool on) {
    // A QCoro task starts at the call and runs on after its handle is dropped, so this may return
    // before the switch is done. The other operations that discard a task work the same way.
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
    // An unknown uid gives a question with an empty title.
    return l10n::deleteAccountBody(lang(), account ? account->title() : QString());
}

bool SettingsState::doNotDisturbAnywhere() const {
    return service.doNotDisturbAnywhere();
}

bool SettingsState::doNotDisturbForwards() const {
    return service.doNotDisturbForwards();
}

void SettingsState::setDoNotDisturbForwards(bool on) {
    service.setDoNotDisturbForwards(on);
}

void SettingsState::setAutoAnswer(bool on) {
    service.setAutoAnswer(on);
}

void SettingsState::setAutoAnswerDelay(int seconds) {
    service.setAutoAnswerDelay(seconds);
}

void SettingsState::setAutoRecord(bool on) {
    service.setAutoRecord(on);
}

void SettingsState::setRecordDir(const QString &dir) {
    service.setRecordDir(dir);
}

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

void SettingsState::chooseMicrophone(int id) {
    // The places are capture, playback and ring; nullopt stands for those this choice does not
    // concern.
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

void SettingsState::openPromo() {
    QCoro::Task<> opening = openLink(promoUrl());
    Q_UNUSED(opening);
}

// The URL is taken by value because the coroutine can outlive the caller's temporary; a reference
// would dangle after the wait.
QCoro::Task<> SettingsState::openLink(QUrl url) {
    // The page may be gone by the time the opener answers.
    const QPointer<SettingsState> alive(this);
    // With an empty launcher nothing is awaited, and the link counts as not opened.
    const bool opened = launcher && co_await launcher(url);
    if (!opened && alive)
        reportLinkFailed(url);
}

void SettingsState::reportLinkFailed(const QUrl &url) {
    torviLog(QStringLiteral("[Torvi] openUrl: the launcher did not open %1").arg(url.toString()));
    emit linkFailed(l10n::linkOpenFailed(lang(), url.toString()));
}
