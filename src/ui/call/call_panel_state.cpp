// The call panel's state, rebuilt from the service at every change.
#include "call_panel_state.h"

#include "l10n.h"
#include "sip_service.h"

namespace {

QVariantMap toMap(const screen::CallPanelView::Other &other) {
    return {{QStringLiteral("callId"), other.id},
            {QStringLiteral("name"), other.name},
            {QStringLiteral("status"), other.status}};
}

QVariantList toList(const QList<screen::CallPanelView::Other> &list) {
    QVariantList out;
    for (const auto &other : list)
        out.append(toMap(other));
    return out;
}

} // namespace

CallPanelState::CallPanelState(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {
    refresh();
}

void CallPanelState::refresh() {
    current = screen::callPanelView(service, locale.lang());
    bar = screen::ongoingBarText(service, locale.lang());
    emit changed();
}

QVariantList CallPanelState::otherBanners() const {
    return toList(current.otherBanners);
}

QVariantMap CallPanelState::waiting() const {
    return current.waiting ? toMap(*current.waiting) : QVariantMap();
}

QVariantList CallPanelState::heldTiles() const {
    return toList(current.heldTiles);
}
