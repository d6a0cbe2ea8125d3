// Turning away an incoming call before it is answered: busy, or sent on to
// another address with a 302 so that the caller's side calls it directly.
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <string>

namespace torvi {

namespace {

// Both refusals take the same path: find the call by id, require an incoming one still ringing or
// in early media, mark the end as local, then let liblinphone send the answer. The checks all come
// before localEnd is set, so a request they turn down leaves the entry unchanged. Callers get a
// TORVI_RESULT code either way.
bool waitsForAnswer(LinphoneCall *call) {
    const LinphoneCallState state = linphone_call_get_state(call);
    return state == LinphoneCallStateIncomingReceived ||
           state == LinphoneCallStateIncomingEarlyMedia;
}

} // namespace

int Engine::rejectBusy(int callId) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    if (!entry->incoming || !waitsForAnswer(entry->call))
        return TORVI_RESULT_WRONG_CALL_STATE;
    // Set first, because liblinphone can report the call's end from inside the decline.
    entry->localEnd = true;
    if (linphone_call_decline(entry->call, LinphoneReasonBusy) != 0)
        return TORVI_RESULT_WRONG_CALL_STATE;
    LogSink::get().info("call " + std::to_string(callId) + ": answered busy");
    return TORVI_RESULT_OK;
}

int Engine::redirect(int callId, const std::string &target) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    if (!entry->incoming || !waitsForAnswer(entry->call))
        return TORVI_RESULT_WRONG_CALL_STATE;
    if (target.empty())
        return TORVI_RESULT_BAD_REDIRECT_TARGET;
    auto account = accounts_.find(entry->accountId);
    Account fallback;
    AddressRef address(
        targetAddress(account != accounts_.end() ? account->second : fallback, target));
    // A null domain and an empty one are both refused; the null test must precede the dereference.
    if (!address || !linphone_address_get_domain(address.get()) ||
        !*linphone_address_get_domain(address.get()))
        return TORVI_RESULT_BAD_REDIRECT_TARGET;
    entry->localEnd = true;
    if (linphone_call_redirect_to(entry->call, address.get()) != 0)
        return TORVI_RESULT_WRONG_CALL_STATE;
    // The string is ours to free and may be null, which std::string cannot append.
    char *uri = linphone_address_as_string_uri_only(address.get());
    LogSink::get().info("call " + std::to_string(callId) + ": sent on to " + (uri ? uri : ""));
    bctbx_free(uri);
    return TORVI_RESULT_OK;
}

} // namespace torvi
