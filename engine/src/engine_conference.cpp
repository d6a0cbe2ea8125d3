// The two-call conference: liblinphone's local conference mixes the two
// calls and our microphone and speaker, so that all three parties hear each
// other. Each call stays an ordinary call: hanging one up leaves the other
// talking to us, and ending calls never touches the conference object itself
// (liblinphone dissolves it when its participants are gone).
#include "engine.h"

#include "log_sink.h"

#include <utility>

namespace torvi {

namespace {

// User and host alike (the port and parameters do not count).
bool sameParty(const LinphoneAddress *a, const LinphoneAddress *b) {
    if (!a || !b)
        return false;
    const char *userA = linphone_address_get_username(a);
    const char *userB = linphone_address_get_username(b);
    const char *hostA = linphone_address_get_domain(a);
    const char *hostB = linphone_address_get_domain(b);
    return std::string(userA ? userA : "") == (userB ? userB : "") &&
           std::string(hostA ? hostA : "") == (hostB ? hostB : "");
}

// Adds the calls to the core's conference, made first when there is none
// (audio only, our own audio in it). liblinphone's status, or -1 when the
// conference could not be made.
int addToConference(LinphoneCore *core, bctbx_list_t *calls) {
    LinphoneConference *conference = linphone_core_get_conference(core);
    bool created = false;
    if (!conference) {
        LinphoneConferenceParams *params = linphone_core_create_conference_params(core);
        linphone_conference_params_enable_video(params, FALSE);
        linphone_conference_params_enable_local_participant(params, TRUE);
        conference = linphone_core_create_conference_with_params(core, params);
        linphone_conference_params_unref(params);
        created = conference != nullptr;
    }
    int status = conference ? 0 : -1;
    for (auto *it = calls; conference && it; it = bctbx_list_next(it))
        status |= linphone_conference_add_participant(
            conference, static_cast<LinphoneCall *>(bctbx_list_get_data(it)));
    if (created)
        linphone_conference_unref(conference);
    return status;
}

} // namespace

int Engine::conference(int callId, int otherCallId) {
    Call *first = findCall(callId);
    Call *second = findCall(otherCallId);
    // Both calls must be talking: not ringing, not ended, not unknown.
    if (!first || !second || first->lastState != TORVI_CALL_STATE_CONFIRMED ||
        second->lastState != TORVI_CALL_STATE_CONFIRMED)
        return TORVI_RESULT_CALL_NOT_ACTIVE;
    if (callId == otherCallId)
        return TORVI_RESULT_SAME_CALL;
    // A re-INVITE of an earlier hold or resume still under way would make
    // liblinphone refuse or lose the update that joins the call.
    for (Call *call : {first, second}) {
        const LinphoneCallState state = linphone_call_get_state(call->call);
        if (state != LinphoneCallStateStreamsRunning && state != LinphoneCallStatePaused &&
            state != LinphoneCallStatePausedByRemote)
            return TORVI_RESULT_CALL_UPDATING;
    }
    // liblinphone's conference keys its participants by address: a second
    // call to the same address would be refused halfway, with the first
    // call already joined and the second one left paused.
    if (sameParty(linphone_call_get_remote_address(first->call),
                  linphone_call_get_remote_address(second->call)) &&
        !linphone_call_get_conference(first->call)) {
        LogSink::get().warning("conference: calls " + std::to_string(callId) + " and " +
                               std::to_string(otherCallId) + " have the same remote party");
        return TORVI_RESULT_SAME_PARTY;
    }
    // Both calls go in with one request: joined one after the other,
    // liblinphone pauses the second call when our own audio enters the
    // conference with the first, and then refuses to join it.
    // The newer call goes first: it is the one that opened the sound card
    // last, and our own audio enters the conference with it. Joined the
    // other way round, liblinphone puts the newer call on hold and resumes
    // it instead of joining it, and some phones stop hearing us after that.
    Call *order[2] = {first, second};
    if (otherCallId > callId)
        std::swap(order[0], order[1]);
    bctbx_list_t *joining = nullptr;
    for (Call *call : order)
        if (!linphone_call_get_conference(call->call))
            joining = bctbx_list_append(joining, call->call);
    if (joining) {
        const int status = addToConference(core_, joining);
        bctbx_list_free(joining);
        // liblinphone's answer is not always right about it: what counts is
        // whether both calls are in the conference now.
        const bool joined =
            linphone_call_get_conference(first->call) && linphone_call_get_conference(second->call);
        if (!joined) {
            LogSink::get().warning("conference: calls " + std::to_string(callId) + " and " +
                                   std::to_string(otherCallId) + " could not be joined (" +
                                   std::to_string(status) + ")");
            return TORVI_RESULT_NOT_JOINED;
        }
    }
    LogSink::get().info("conference: calls " + std::to_string(callId) + " and " +
                        std::to_string(otherCallId) + " joined");
    return TORVI_RESULT_OK;
}

} // namespace torvi
