// Lines: lookup, the selected line and the registration summary.
#include "sip_service.h"

#include <algorithm>

// Searches accounts from the front and returns a pointer into the list itself, or null when no
// line has the id. Changing the list can leave that pointer dangling, so look it up again
// afterwards.
SipAccount *SipService::accountByNativeId(int nativeId) {
    for (SipAccount &line : accounts) {
        if (line.nativeId == nativeId)
            return &line;
    }
    return nullptr;
}

const SipAccount *SipService::activeAccountConst() const {
    if (accounts.isEmpty())
        return nullptr;
    if (selectedUid) {
        for (const SipAccount &line : accounts) {
            if (line.uid == *selectedUid)
                return &line;
        }
    }
    // Reached when nothing is selected or when no line has the selected uid: the first line stands
    // in.
    return &accounts.first();
}

SipAccount *SipService::activeAccount() {
    return const_cast<SipAccount *>(activeAccountConst());
}

// With allLinesActive one registered line is enough. Otherwise only the active line decides, and
// no lines at all gives false.
bool SipService::registered() const {
    if (allLinesActive) {
        return std::any_of(accounts.cbegin(), accounts.cend(), [](const SipAccount &line) {
            return line.status == RegistrationStatus::registered;
        });
    }
    const SipAccount *line = activeAccountConst();
    return line && line->status == RegistrationStatus::registered;
}

int SipService::registeredCount() const {
    return int(std::count_if(accounts.cbegin(), accounts.cend(), [](const SipAccount &line) {
        return line.status == RegistrationStatus::registered;
    }));
}
