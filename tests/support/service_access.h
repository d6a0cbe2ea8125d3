#pragma once
// Puts a service into a state directly, as a test or a benchmark needs it:
// `edit(*service).accounts = {...}`. The program itself changes the service
// only through its operations and the engine's events.

#include "sip_service.h"

struct ServiceAccess {
    static auto &state(SipService &service) { return service.st; }
};

inline auto &edit(SipService &service) {
    return ServiceAccess::state(service);
}
