#pragma once
// A telephony service on the stand-in engine with one line, and the engine
// events that move calls along. A test case derives from it (after QObject)
// and reaches `service` and `fake` as its own.

#include "fake_engine_client.h"
#include "sip_service.h"

#include <QByteArray>
#include <QTest>

#include <memory>

// Waits until the poll has taken every queued event (and so applied them).
#define WAIT_FOR_DRAIN() QTRY_COMPARE_WITH_TIMEOUT(fake->queuedEvents(), 0, 2000)

class ServiceFixture {
public:
    // The engine's id of the line.
    static constexpr int lineId = 3;
    // Line "1001" at pbx.example.com, as loadAccounts leaves it once the
    // engine took it.
    static SipAccount standardLine(RegistrationStatus status = RegistrationStatus::registered);

protected:
    // Loads the binding, so that the stand-in's controls can be reached
    // before any service starts.
    void loadBinding();
    // Starts the engine of the service (a new one when there is none).
    // False when the engine did not start.
    [[nodiscard]] bool startEngine();
    // The same, and the service's lines become this one; the stand-in
    // forgets the calls made so far.
    [[nodiscard]] bool startWithLine(const SipAccount &account = standardLine());
    // The service's lines become the one line in this state, and it says so.
    void setLine(RegistrationStatus status);

    // What the engine reports when a call comes in on the line, and when a
    // call is confirmed (connected); the poll takes them later.
    void pushIncoming(int callId, const QByteArray &remote);
    void pushConfirmed(int callId);
    // The same, waiting until the service has taken the event.
    void incoming(int callId, const QByteArray &remote);
    void confirm(int callId);

    std::unique_ptr<SipService> service;
    FakeEngine *fake = nullptr;
};
