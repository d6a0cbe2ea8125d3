#pragma once
// Lines (sip_service_lines.cpp): lookup, the selected line and the
// registration summary.

#include "service_lines.h"
#include "sip_account.h"

inline bool isRegistered(const SipAccount &line) {
    return line.status == RegistrationStatus::registered;
}
