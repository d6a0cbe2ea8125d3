#include "service_fixture.h"
#include "service_access.h"
#include "sip_ffi.h"

SipAccount ServiceFixture::standardLine(RegistrationStatus status) {
    SipAccount account;
    account.uid = QStringLiteral("1001");
    account.domain = QStringLiteral("pbx.example.com");
    account.user = QStringLiteral("1001");
    account.nativeId = lineId;
    account.status = status;
    return account;
}

void ServiceFixture::loadBinding() {
    SipFfi::instance();
    fake = &FakeEngine::get();
}

bool ServiceFixture::startEngine() {
    if (!service)
        service = std::make_unique<SipService>();
    if (!QCoro::waitFor(service->ensureEngine()))
        return false;
    fake = &FakeEngine::get();
    return true;
}

bool ServiceFixture::startWithLine(const SipAccount &account) {
    if (!startEngine())
        return false;
    ServiceAccess::lines(*service).accounts = {account};
    // Comes after the start, so that calls made while the engine came up do not count in the test.
    fake->reset();
    return true;
}

void ServiceFixture::setLine(RegistrationStatus status) {
    ServiceAccess::lines(*service).accounts = {standardLine(status)};
    emit service->changed();
}

void ServiceFixture::pushIncoming(int callId, const QByteArray &remote) {
    fake->pushEvent(EventType::incomingCall, callId, 0, 0, lineId, remote);
}

void ServiceFixture::pushConfirmed(int callId) {
    fake->pushEvent(EventType::callState, callId, CallState::confirmed, 200, 0, "OK");
}

void ServiceFixture::incoming(int callId, const QByteArray &remote) {
    pushIncoming(callId, remote);
    WAIT_FOR_DRAIN();
}

void ServiceFixture::confirm(int callId) {
    pushConfirmed(callId);
    WAIT_FOR_DRAIN();
}
