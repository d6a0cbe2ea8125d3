// The call panel's state, rebuilt from the service at every change.
#include "call_panel_state.h"

#include "l10n.h"
#include "qml_singletons.h"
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

CallPanelState::CallPanelState(QObject *parent)
    : CallPanelState(ui::service(), ui::locale(), parent) {}

CallPanelState::CallPanelState(SipService &service, LocaleController &locale, QObject *parent)
    : QObject(parent), service(service), locale(locale) {
    connect(&service, &SipService::changed, this, &CallPanelState::refresh);
    connect(&locale, &LocaleController::changed, this, &CallPanelState::refresh);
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

void CallPanelState::finishTransfer(const QString &text, bool cancelled) {
    const std::optional<QString> target =
        screen::transferTarget(cancelled ? std::nullopt : std::optional<QString>(text));
    if (target)
        service.transferCall(*target);
}
