#pragma once
// Puts a service into a state directly, as a test or a benchmark needs it
// (`ServiceAccess::lines(*service).accounts = {...}`), and reaches the
// stores, the engine binding and the timers the service keeps to itself. The
// program itself changes the service only through its operations and the
// engine's events.

#include "sip_service.h"

struct ServiceAccess {
    // The state, by concern.
    static ServiceLines &lines(SipService &service) { return service.lineState; }
    static ServiceCalls &calls(SipService &service) { return service.callState; }
    static ServiceMedia &media(SipService &service) { return service.mediaState; }
    static ServiceHistory &history(SipService &service) { return service.historyState; }
    static ServiceOptions &options(SipService &service) { return service.optionState; }
    static ServiceNotices &notices(SipService &service) { return service.noticeState; }
    static ServiceTurnAway &turnAway(SipService &service) { return service.turnAwayState; }

    // The stores, the engine binding and the timers.
    static Preferences &preferences(SipService &service) { return service.preferences; }
    static PasswordVault &secrets(SipService &service) { return service.secrets; }
    static CallLogRepository &callLog(SipService &service) { return service.callLog; }
    // None until the engine runs.
    static SipFfi *ffi(const SipService &service) { return service.ffi; }
    static bool pollsOnlyWhenTold(const SipService &service) { return service.pollsOnlyWhenTold; }
    // None until the engine runs, and again once the service is disposed.
    static QTimer *pollTimer(const SipService &service) { return service.pollTimer.get(); }
    // None while no call is in progress.
    static QTimer *tickTimer(const SipService &service) { return service.tickTimer.get(); }
    // The most recently armed one; none once it fired or was cancelled.
    static QTimer *autoAnswerTimer(const SipService &service) { return service.autoAnswerTimer; }
};
