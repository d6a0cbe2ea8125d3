#pragma once
// Calls in progress (sip_service_calls.cpp): placing, answering and ending
// them, focus, ring tone, the duration ticker and the auto-answer timer.

#include "active_call.h"
#include "service_calls.h"

#include <QList>

// The call with that id in the list, or none. Through a list reached for
// change the list's own entry is returned, so that a copy sharing the list
// is not changed with it.
template <typename Calls> auto findCall(Calls &calls, int id) -> decltype(&calls.first()) {
    for (auto &call : calls) {
        if (call.id == id)
            return &call;
    }
    return nullptr;
}
