// Page changes, the history panel's window size and the stay-on-top flag.
#include "navigation.h"

#include "home_screen_rules.h"
#include "qml_singletons.h"
#include "sip_service.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace {

// The settings page shows devices and codecs as they are now: the engine is
// started first, then both lists are read, devices before codecs. With the
// engine running both reads finish at once. (The start is awaited through a
// named local: GCC 12 mishandles a task awaited as a temporary.)
QCoro::Task<> refreshMediaLists(SipService *service) {
    QCoro::Task<bool> starting = service->ensureEngine();
    const bool running = co_await starting;
    if (!running)
        co_return;
    QCoro::Task<> devices = service->refreshAudioDevices();
    QCoro::Task<> codecs = service->refreshCodecs();
    Q_UNUSED(devices);
    Q_UNUSED(codecs);
}

} // namespace

Navigation::Navigation(QObject *parent) : Navigation(ui::service(), parent) {}

Navigation::Navigation(SipService &service, QObject *parent) : QObject(parent), service(service) {
    connect(&service, &SipService::changed, this, &Navigation::onServiceChanged);
    // A call that comes in while a second one is being dialled is seen at
    // once, on the call panel.
    connect(&service, &SipService::callArrived, this, [this] {
        if (addingFrom) {
            addingFrom.reset();
            emit changed();
        }
    });
    // A desktop that keeps the window's size (tiled, maximised) answers with
    // nothing; the panel then shows under the dialer.
    wideningLimit.setSingleShot(true);
    wideningLimit.setInterval(100);
    connect(&wideningLimit, &QTimer::timeout, this, [this] {
        if (widening) {
            widening = false;
            emit changed();
        }
    });
    onServiceChanged();
}

void Navigation::componentComplete() {
    // One that would finish after this object is gone is dropped with it.
    QTimer::singleShot(0, this, &Navigation::loadStartupState);
}

Page Navigation::currentPage() const {
    return screen::currentPage(chosen, service.registered());
}

bool Navigation::showCallPanel() const {
    return currentPage() == Page::Dialer && service.activeCall() && !addingCall();
}

bool Navigation::showOngoingBar() const {
    return (currentPage() != Page::Dialer || addingCall()) && service.activeCall();
}

bool Navigation::addingCall() const {
    const ActiveCall *focus = service.activeCall();
    return addingFrom && focus && focus->id == *addingFrom;
}

void Navigation::addCall() {
    const ActiveCall *focus = service.activeCall();
    if (!focus || !focus->isConfirmed())
        return;
    if (!focus->held)
        service.toggleHold();
    addingFrom = focus->id;
    chosen = Page::Dialer;
    emit changed();
}

void Navigation::setWindow(QWindow *window) {
    if (win == window)
        return;
    if (QObject *content = contentOf(win))
        disconnect(content, nullptr, this, nullptr);
    win = window;
    if (QQuickItem *content = contentOf(win))
        connect(content, &QQuickItem::widthChanged, this, &Navigation::onWindowWidth);
    stopWidening();
    emit windowChanged();
}

void Navigation::goTo(Page page) {
    if (page == Page::History) {
        panelOpen = !panelOpen;
        resizeForHistory(panelOpen);
        emit changed();
        if (panelOpen)
            service.markHistorySeen();
        return;
    }
    chosen = screen::chosenAfterGoto(page, currentPage());
    emit changed();
    const Page now = currentPage();
    if (now == Page::Settings) {
        QCoro::Task<> refreshing = refreshMediaLists(&service);
        Q_UNUSED(refreshing);
    } else if (now == Page::Contacts) {
        QCoro::Task<> refreshing = service.refreshContacts();
        Q_UNUSED(refreshing);
    }
}

bool Navigation::goBack() {
    if (panelOpen) {
        goTo(Page::History);
        return true;
    }
    const Page before = currentPage();
    if (before != Page::Settings && before != Page::Contacts)
        return false;
    chosen = Page::Dialer;
    emit changed();
    return currentPage() != before; // a page the program shows for a reason stays
}

void Navigation::returnToCall() {
    chosen = Page::Dialer;
    addingFrom.reset();
    emit changed();
}

void Navigation::resizeForHistory(bool open) {
    stopWidening();
    if (!win)
        return;
    const int width = win->width();
    const int height = win->height();
    if (open) {
        win->setMinimumSize(QSize(640, 520));
        win->resize(width + 280, height);
        // The window may take its new width later, when the desktop answers.
        if (!screen::isWide(laidOutWidth())) {
            widening = true;
            wideningLimit.start();
        }
    } else {
        win->setMinimumSize(QSize(360, 520));
        win->resize(std::max(width - 280, 360), height);
    }
}

void Navigation::onWindowWidth() {
    if (!widening || !screen::isWide(laidOutWidth()))
        return;
    // Shown once the new width has reached every item of the screen, which
    // happens after the content's own change.
    QTimer::singleShot(0, this, [this] {
        if (widening) {
            stopWidening();
            emit changed();
        }
    });
}

QQuickItem *Navigation::contentOf(QWindow *window) {
    auto *quick = qobject_cast<QQuickWindow *>(window);
    return quick ? quick->contentItem() : nullptr;
}

double Navigation::laidOutWidth() const {
    // The window takes its new size at once, its content only when the
    // resize reaches it: the screen is laid out for the content's width.
    if (QQuickItem *content = contentOf(win))
        return content->width();
    return win ? win->width() : 0;
}

void Navigation::stopWidening() {
    widening = false;
    wideningLimit.stop();
}

bool Navigation::wide(double width) const {
    return screen::isWide(width);
}

void Navigation::setAlwaysOnTop(bool on) {
    // The window first; the stored value applies at the next start.
    if (win)
        win->setFlag(Qt::WindowStaysOnTopHint, on);
    onTop = on;
    emit changed();
    service.storeAlwaysOnTop(on);
}

void Navigation::loadStartupState() {
    onTop = win && win->flags().testFlag(Qt::WindowStaysOnTopHint);
    emit changed();
}

void Navigation::onServiceChanged() {
    // A new call in focus shows itself: the chosen page is forgotten.
    const ActiveCall *call = service.activeCall();
    if (call && call->id != lastCallId)
        chosen.reset();
    lastCallId = call ? std::optional<int>(call->id) : std::nullopt;
    emit changed();
}

void Navigation::setQuitInWindow(bool on) {
    if (offerQuit == on)
        return;
    offerQuit = on;
    emit changed();
}
