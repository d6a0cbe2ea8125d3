// The call panel's state, rebuilt from the service at every change.
#include "call_panel_state.h"

#include "call_tile_model.h"
#include "l10n.h"
#include "qml_singletons.h"
#include "sip_service.h"

CallPanelState::CallPanelState(QObject *parent)
    : CallPanelState(ui::service(), ui::locale(), parent) {}

CallPanelState::CallPanelState(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale), bannerModel(new CallTileModel(this)),
      heldModel(new CallTileModel(this)) {
    // Both signals lead to the same full rebuild: the texts in the view are already translated, so
    // a new language makes them as stale as a changed call does.
    connect(&service, &SipService::changed, this, &CallPanelState::refresh);
    connect(&locale, &LocaleController::changed, this, &CallPanelState::refresh);
    refresh();
}

void CallPanelState::refresh() {
    current = screen::callPanelView(service, locale.lang());
    bar = screen::ongoingBarText(service, locale.lang());
    // The models are refilled before the signal goes out, so its handlers find view, bar and tiles
    // in step.
    bannerModel->set(current.otherBanners);
    heldModel->set(current.heldTiles);
    emit changed();
}

void CallPanelState::finishTransfer(const QString &text, bool cancelled) {
    // A cancelled sheet is passed on as nullopt, so text typed before cancelling starts no
    // transfer.
    const std::optional<QString> target =
        screen::transferTarget(cancelled ? std::nullopt : std::optional<QString>(text));
    if (target)
        service.transferCall(*target);
}
