// The home screen: mounting, page changes, the history panel's window size,
// the number field and the reaction to every change of the service.
#include "home_screen.h"

#include "call_panel_state.h"

#include "app_paths.h"
#include "qml_singletons.h"
#include "sip_service.h"
#include "torvi_log.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#ifndef TORVI_BUILD_NUMBER
// Keeps QStringLiteral in loadVersion supplied with a string literal when the build defines no
// number.
#define TORVI_BUILD_NUMBER ""
#endif

namespace {

// The settings page shows devices and codecs as they are now: the engine is
// started first, then both lists are read, devices before codecs. With the
// engine running both reads finish at once. (The start is awaited through a
// named local: GCC 12 mishandles a task awaited as a temporary.)
QCoro::Task<> refreshMediaLists(SipService *service) {
    QCoro::Task<bool> starting = service->ensureEngine();
    const bool running = co_await starting;
    // Without a running engine neither list is read.
    if (!running)
        co_return;
    // Neither read is awaited. The handles go at the end of this function, but a QCoro task runs
    // on without its handle.
    QCoro::Task<> devices = service->refreshAudioDevices();
    QCoro::Task<> codecs = service->refreshCodecs();
    Q_UNUSED(devices);
    Q_UNUSED(codecs);
}

} // namespace

// Only binds to the shared service and language; nothing is subscribed or loaded before mount. The
// panel is built from both references, so they have to stay declared ahead of callPanel in the
// class.
HomeScreen::HomeScreen(QObject *parent)
    : QObject(parent), service(ui::service()), locale(ui::locale()),
      callPanel(new CallPanelState(service, locale, this)) {}

// The disconnect has to happen here: QObject's own destructor would do it only after the members,
// such as numberText, are already destroyed.
HomeScreen::~HomeScreen() {
    // Unsubscribes: nothing of the service reaches this object any more.
    disconnect(&service, nullptr, this, nullptr);
}

void HomeScreen::componentComplete() {
    mount();
}

void HomeScreen::mount() {
    // mount can be reached from componentComplete and from a direct call. A second run would
    // connect every signal twice and start the loads again.
    if (mounted)
        return;
    mounted = true;
    connect(&service, &SipService::changed, this, &HomeScreen::onChanged);
    connect(&locale, &LocaleController::changed, this, [this] {
        callPanel->refresh();
        emit changed();
    });
    // Both loads run on by themselves; each notifies when it is done.
    QCoro::Task<> history = service.openHistory();
    QCoro::Task<> lines = service.loadAccounts();
    Q_UNUSED(history);
    Q_UNUSED(lines);
    // The start-up reads come after the window has its options; one that
    // would finish after this object is gone is dropped with it.
    QTimer::singleShot(0, this, [this] {
        loadVersion();
        loadDefaultDir();
        loadStartupState();
    });
    // Takes over what the service already holds, for example a call that began before this object
    // was mounted. onChanged returns early until mounted is set, so the flag must be set above.
    onChanged();
}

void HomeScreen::loadVersion() {
    version = screen::versionText(QCoreApplication::applicationVersion(),
                                  QStringLiteral(TORVI_BUILD_NUMBER));
    emit changed();
}

void HomeScreen::loadDefaultDir() {
    recordingDir = service.resolveRecordingDirectory();
    emit changed();
}

void HomeScreen::loadStartupState() {
    // Without a window the flag reads as false.
    onTop = win && win->flags().testFlag(Qt::WindowStaysOnTopHint);
    emit changed();
}

Screen HomeScreen::currentPage() const {
    // Worked out on each read, not stored. With nothing chosen the page follows the registration:
    // the dialer while a line is registered, settings once none is.
    return screen::currentPage(chosen, service.registered());
}

void HomeScreen::setNumber(const QString &text) {
    // An unchanged text emits nothing, so a field that writes back what it has just read does not
    // start another round of updates.
    if (text == numberText)
        return;
    numberText = text;
    emit changed();
}

bool HomeScreen::canCall() const {
    return service.registered() && !numberText.isEmpty();
}

QString HomeScreen::dialerNotice() const {
    return screen::dialerNotice(service, locale.lang());
}

bool HomeScreen::showLineChip() const {
    return service.accounts.size() > 1 && service.activeAccount();
}

QString HomeScreen::lineChipTitle() const {
    const SipAccount *line = service.activeAccount();
    return line ? line->title() : QString();
}

QColor HomeScreen::lineChipColor() const {
    const SipAccount *line = service.activeAccount();
    return line ? screen::statusOf(line->status).color : screen::grey;
}

QColor HomeScreen::badgeColor() const {
    return screen::statusBadge(service, locale.lang()).color;
}

QString HomeScreen::badgeText() const {
    return screen::statusBadge(service, locale.lang()).text;
}

bool HomeScreen::badgeArrow() const {
    return screen::statusBadge(service, locale.lang()).arrow;
}

bool HomeScreen::switcherHasMenu() const {
    return service.accounts.size() >= 2;
}

bool HomeScreen::switcherAllowed() const {
    return service.canSwitchAccount();
}

QString HomeScreen::switcherTooltip() const {
    if (!switcherHasMenu())
        return {};
    return T(locale.lang(),
             switcherAllowed() ? TextKey::switchLine : TextKey::cannotSwitchDuringCall);
}

QString HomeScreen::switcherHeading() const {
    return screen::switcherHeading(locale.lang(), service.allLinesActive, service.registeredCount(),
                                   int(service.accounts.size()));
}

QVariantList HomeScreen::switcherEntries() const {
    QVariantList out;
    for (const screen::SwitcherEntry &entry : screen::switcherEntries(service)) {
        out.append(QVariantMap{{QStringLiteral("uid"), entry.uid},
                               {QStringLiteral("title"), entry.title},
                               {QStringLiteral("dot"), entry.dot},
                               {QStringLiteral("active"), entry.active}});
    }
    return out;
}

bool HomeScreen::showCallPanel() const {
    // showOngoingBar tests the same call with the opposite page condition, so the panel and the
    // bar are never both shown.
    return currentPage() == Screen::dialer && service.activeCall();
}

bool HomeScreen::showOngoingBar() const {
    return currentPage() != Screen::dialer && service.activeCall();
}

QUrl HomeScreen::logoUrl() {
    // None when the file is missing: the title bar then writes "Torvi".
    const std::optional<QString> path = AppPaths::existingFile(
        AppPaths::assetRoot() + QStringLiteral("/assets/icons"), QStringLiteral("logo.png"));
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

void HomeScreen::setWindow(QWindow *window) {
    // win is a QPointer and becomes null when the window is destroyed, which is why its users test
    // it before each use.
    if (win == window)
        return;
    win = window;
    emit windowChanged();
}

void HomeScreen::goTo(const QString &page) {
    if (const std::optional<Screen> known = screen::byName(page))
        goTo(*known);
}

void HomeScreen::goTo(Screen page) {
    if (page == Screen::history) {
        // The panel is a toggle apart from the page: chosen stays as it is, so closing the panel
        // uncovers the same page. Only opening it marks the history as seen.
        panelOpen = !panelOpen;
        emit changed();
        if (panelOpen)
            service.markHistorySeen();
        resizeForHistory(panelOpen);
        return;
    }
    chosen = screen::chosenAfterGoto(page, currentPage());
    emit changed();
    // Read again after the choice, because asking for the page already shown leads to the dialer.
    // Going to settings while on settings therefore starts no refresh.
    const Screen now = currentPage();
    if (now == Screen::settings) {
        QCoro::Task<> refreshing = refreshMediaLists(&service);
        Q_UNUSED(refreshing);
    } else if (now == Screen::contacts) {
        QCoro::Task<> refreshing = service.refreshContacts();
        Q_UNUSED(refreshing);
    }
}

void HomeScreen::resizeForHistory(bool open) {
    if (!win)
        return;
    // Both sizes are read before the minimum changes, since raising the minimum can itself grow
    // the window. From 360 wide the panel gives 640; read afterwards, the width could already be
    // 640 and end at 920.
    const int width = win->width();
    const int height = win->height();
    if (open) {
        win->setMinimumSize(QSize(640, 520));
        win->resize(width + 280, height);
    } else {
        // The minimum comes down first, as the narrower size may lie below the 640 set on opening.
        // A width of 680 goes back to 400, while 600 would give 320 and is held at 360.
        win->setMinimumSize(QSize(360, 520));
        win->resize(std::max(width - 280, 360), height);
    }
}

void HomeScreen::press(const QString &key) {
    const ActiveCall *call = service.activeCall();
    // A call that is not yet confirmed takes no tones, so the key goes into the number field as it
    // does without a call.
    if (call && call->isConfirmed()) {
        service.sendDtmf(key);
        return;
    }
    numberText += key;
    emit changed();
}

void HomeScreen::call() {
    service.makeCall(numberText);
}

void HomeScreen::submitNumber() {
    // The check is made here because call passes the number on without looking at the
    // registration.
    if (service.registered())
        call();
}

void HomeScreen::backspace() {
    if (numberText.isEmpty())
        return;
    numberText.chop(1);
    emit changed();
}

void HomeScreen::returnToCall() {
    chosen = Screen::dialer;
    emit changed();
}

void HomeScreen::pickNumber(const QString &number) {
    numberText = number;
    chosen = Screen::dialer;
    emit changed();
}

void HomeScreen::callNumber(const QString &number) {
    // The number goes into the field and the dialer page is chosen before the call starts.
    // callContact differs in leaving the field alone.
    pickNumber(number);
    service.makeCall(number);
}

void HomeScreen::finishTransfer(const QString &text, bool cancelled) {
    // A cancelled sheet counts as no result even if text was typed. Blank text gives no target
    // either, so in both cases the call is not transferred.
    const std::optional<QString> target =
        screen::transferTarget(cancelled ? std::nullopt : std::optional<QString>(text));
    if (target)
        service.transferCall(*target);
}

void HomeScreen::onChanged() {
    if (!mounted)
        return;
    // While the service holds a pending number, every change puts it back into the field over
    // anything typed there.
    if (service.pendingDial && numberText != *service.pendingDial)
        numberText = *service.pendingDial;
    const ActiveCall *call = service.activeCall();
    // A call with another id drops the chosen page, so a registered line brings up the dialer and
    // with it the call panel. Later changes of the same call keep the id, and the user can move to
    // another page without being pulled back.
    if (call && call->id != lastCallId)
        chosen.reset();
    lastCallId = call ? std::optional<int>(call->id) : std::nullopt;
    // The panel is brought up to date first, so whoever reacts to changed finds it matching the
    // service.
    callPanel->refresh();
    emit changed();
}

void HomeScreen::setAlwaysOnTop(bool on) {
    // The window first; the stored value applies at the next start.
    if (win)
        win->setFlag(Qt::WindowStaysOnTopHint, on);
    // The switch follows the request even without a window, and the value is stored either way.
    onTop = on;
    emit changed();
    service.preferences.setFlag(QStringLiteral("alwaysOnTop"), on);
}

void HomeScreen::callContact(const QString &number) {
    chosen = Screen::dialer;
    emit changed();
    service.makeCall(number);
}
