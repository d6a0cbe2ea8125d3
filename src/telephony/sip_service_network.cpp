// Following changes of the network, and the health of connected calls.
#include "sip_service_network.h"

#include "sip_ffi.h"
#include "sip_service.h"
#include "torvi_log.h"

void SipService::noteNetworkChange() {
    if (disposed)
        return;
    if (!networkBursts) {
        networkBursts = new BurstCoalescer(burstQuietMs, burstLongestMs, this);
        connect(networkBursts, &BurstCoalescer::settled, this, &SipService::applyNetworkChange);
    }
    networkBursts->note();
}

// The engine registers its lines again on the new way out; until it reports
// each of them, they show that they are registering.
void SipService::applyNetworkChange() {
    if (!ffi || disposed)
        return; // nothing registered yet: the lines register when the engine starts
    const int result = ffi->networkChanged();
    torviLog(QStringLiteral("[Torvi] networkChanged: the engine was told (%1)").arg(result));
    if (result < 0)
        return;
    bool anyLine = false;
    for (SipAccount &line : lineState.accounts) {
        if (!line.nativeId)
            continue;
        line.status = RegistrationStatus::registering;
        line.statusText.clear();
        line.statusSource = {};
        anyLine = true;
    }
    if (anyLine)
        emit changed();
}

void SipService::pollCallQuality(qint64 nowMs) {
    if (!ffi)
        return;
    bool poorNotice = false;
    for (ActiveCall &call : callState.calls) {
        if (!call.isConfirmed() || call.held) {
            // Nothing flows; what was measured before says nothing now.
            call.quality = {};
            call.poorWatch.update(QualityLevel::unknown, nowMs);
            continue;
        }
        const std::optional<CallQuality> figures = ffi->callQuality(call.id);
        call.quality = figures.value_or(CallQuality{});
        if (call.poorWatch.update(qualityLevel(call.quality), nowMs)) {
            torviLog(QStringLiteral("[Torvi] call %1: the connection stays poor").arg(call.id));
            poorNotice = true;
        }
    }
    if (poorNotice)
        emit notice(T(optionState.language, TextKey::poorConnection));
}
