// Calls: liblinphone's calls under torvi call ids, their states reported as
// call-state events, and what the program does with a call (place, answer,
// end, mute, hold, DTMF).
#include "engine.h"

#include "engine_support.h"
#include "intercom_ask.h"
#include "log_sink.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvi {

namespace {

using namespace std::chrono_literals;

// Only text is lowered, so prefix must be passed in lower case. A text shorter than the prefix, or
// an empty one, simply compares unequal.
bool startsWith(const std::string &text, const std::string &prefix) {
    return lower(text.substr(0, prefix.size())) == prefix;
}

std::string addressText(const LinphoneAddress *address) {
    if (!address)
        return {};
    // liblinphone allocates this string for the caller, so it is copied and then released with
    // bctbx_free.
    char *text = linphone_address_as_string(address);
    std::string out = text ? text : "";
    bctbx_free(text);
    return out;
}

// The address of a party without its display name: sip:user@host...
std::string uriOnly(const LinphoneAddress *address) {
    if (!address)
        return {};
    Ref<LinphoneAddress, linphone_address_unref> copy(linphone_address_clone(address));
    linphone_address_set_display_name(copy.get(), nullptr);
    char *uri = linphone_address_as_string_uri_only(copy.get());
    std::string out = uri ? uri : "";
    bctbx_free(uri);
    return out;
}

std::string displayNameOf(const LinphoneAddress *address) {
    const char *display = address ? linphone_address_get_display_name(address) : nullptr;
    return display ? display : "";
}

// The caller as a name-address: "Display Name" <sip:user@host>, or <sip:...>,
// made to fit an event's text (with its NUL) whatever the caller sent: the
// address is always there whole, and a name too long for the rest is cut
// after a whole character, never inside an escape, and ends in "…".
std::string nameAddress(const LinphoneAddress *address) {
    if (!address)
        return {};
    constexpr std::size_t room = TORVI_EVENT_TEXT_SIZE - 1;
    const std::string angle = "<" + uriOnly(address) + ">";
    const std::string name = displayNameOf(address);
    if (name.empty())
        return angle;
    const std::string ellipsis = "\xE2\x80\xA6";
    // Two quotes and a blank around the name.
    const std::size_t fixed = angle.size() + 3;
    std::string quoted;
    std::vector<std::size_t> ends; // where each character (or escape) of quoted ends
    for (std::size_t i = 0; i < name.size();) {
        // One character: a lead byte and its continuation bytes.
        std::size_t end = i + 1;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            ++end;
        if (name[i] == '"' || name[i] == '\\')
            quoted += '\\';
        quoted.append(name, i, end - i);
        ends.push_back(quoted.size());
        i = end;
    }
    if (fixed + quoted.size() > room) {
        while (!ends.empty() && fixed + ends.back() + ellipsis.size() > room)
            ends.pop_back();
        quoted.resize(ends.empty() ? 0 : ends.back());
        quoted += ellipsis;
    }
    if (fixed + quoted.size() > room)
        return angle; // an address too long for a name beside it
    return "\"" + quoted + "\" " + angle;
}

} // namespace

// What each liblinphone call state is reported as. An incoming call is
// reported by its own event (reportIncoming); states missing here (released,
// incoming early media, referred, ...) are not reported at all.
const Engine::CallStateMapping Engine::kCallStates[] = {
    {LinphoneCallStateOutgoingInit, TORVI_CALL_STATE_CALLING, 0, "", CallStateAction::None},
    {LinphoneCallStateOutgoingProgress, TORVI_CALL_STATE_CALLING, 0, "", CallStateAction::None},
    {LinphoneCallStateOutgoingRinging, TORVI_CALL_STATE_EARLY, 180, "Ringing",
     CallStateAction::None},
    {LinphoneCallStateOutgoingEarlyMedia, TORVI_CALL_STATE_EARLY, 183, "Session Progress",
     CallStateAction::None},
    {LinphoneCallStateConnected, TORVI_CALL_STATE_CONNECTING, 200, "OK",
     CallStateAction::MarkConnected},
    // Holding, resuming and re-INVITEs either way leave the call connected.
    {LinphoneCallStateStreamsRunning, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStatePausing, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStatePaused, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStateResuming, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStateUpdating, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStatePausedByRemote, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStateUpdatedByRemote, TORVI_CALL_STATE_CONFIRMED, 200, "OK",
     CallStateAction::MarkConnected},
    {LinphoneCallStateEnd, TORVI_CALL_STATE_DISCONNECTED, 0, "", CallStateAction::ExplainEnd},
    {LinphoneCallStateError, TORVI_CALL_STATE_DISCONNECTED, 0, "", CallStateAction::ExplainEnd},
};

// A nullptr result makes onCallState stop before any event, hold handling or transfer handling.
const Engine::CallStateMapping *Engine::callStateMapping(LinphoneCallState state) {
    for (const CallStateMapping &mapping : kCallStates)
        if (mapping.from == state)
            return &mapping;
    return nullptr;
}

// The pointer leads into calls_ and is dead once forgetCall has erased the id, so don't keep it
// across anything that can end the call.
Engine::Call *Engine::findCall(int callId) {
    auto it = calls_.find(callId);
    return it == calls_.end() ? nullptr : &it->second;
}

// Picks the account by the To address. User and host together win at once; a match on the user
// alone is only remembered, the last such account winning; failing both, it is the first account,
// or -1 when there are none. With account 1 as 100@a and account 2 as 200@b, a call to 100@b gets
// 1. Hosts are compared without regard to case, users exactly.
int Engine::accountIdFor(LinphoneCall *call) const {
    const LinphoneAddress *to = linphone_call_get_to_address(call);
    const char *user = to ? linphone_address_get_username(to) : nullptr;
    const char *host = to ? linphone_address_get_domain(to) : nullptr;
    int fallback = accounts_.empty() ? -1 : accounts_.begin()->first;
    for (const auto &[id, account] : accounts_) {
        const LinphoneAccountParams *params = linphone_account_get_params(account.account);
        const LinphoneAddress *identity = linphone_account_params_get_identity_address(params);
        const char *idUser = identity ? linphone_address_get_username(identity) : nullptr;
        const char *idHost = identity ? linphone_address_get_domain(identity) : nullptr;
        if (user && idUser && std::string(user) == idUser) {
            if (host && idHost && lower(host) == lower(idHost))
                return id;
            fallback = id;
        }
    }
    return fallback;
}

// Gives the id of a call, registering it the first time it is seen. The reference taken here keeps
// the LinphoneCall alive until forgetCall drops it.
int Engine::callIdFor(LinphoneCall *call) {
    auto it = callIds_.find(call);
    if (it != callIds_.end())
        return it->second;
    Call entry;
    entry.call = linphone_call_ref(call);
    int id;
    // makeCall has already chosen an id and sets the account itself afterwards. The promise is
    // cleared so that just one call can take it.
    if (linphone_call_get_dir(call) == LinphoneCallOutgoing && pendingOutgoingId_ >= 0) {
        id = pendingOutgoingId_;
        pendingOutgoingId_ = -1;
    } else {
        // Incoming calls, and outgoing ones makeCall did not start, such as a transfer's new call,
        // take the next free number.
        id = nextCallId_++;
        entry.incoming = linphone_call_get_dir(call) == LinphoneCallIncoming;
        entry.accountId = accountIdFor(call);
    }
    // The two maps are the two directions of one relation, so they are filled together here and
    // emptied together in forgetCall.
    calls_[id] = std::move(entry);
    callIds_[call] = id;
    return id;
}

// Reads the copy kept by publishState under stateMutex_, not calls_, which is used here without
// that lock. The result is nullopt for an unknown or ended call.
std::optional<LinphoneCallState> Engine::callState(int callId) const {
    std::lock_guard lock(stateMutex_);
    auto it = callStates_.find(callId);
    if (it == callStates_.end())
        return std::nullopt;
    return it->second;
}

// An empty state removes the entry, so callStates_ does not grow with ended calls.
void Engine::publishState(int callId, std::optional<LinphoneCallState> state) {
    std::lock_guard lock(stateMutex_);
    if (state)
        callStates_[callId] = *state;
    else
        callStates_.erase(callId);
}

void Engine::onCallState(LinphoneCall *call, LinphoneCallState state, const char *message) {
    const bool known = callIds_.count(call) != 0;
    if (!known && (state == LinphoneCallStateReleased || state == LinphoneCallStateEnd ||
                   state == LinphoneCallStateError))
        return;
    if (!known && state == LinphoneCallStateIncomingReceived && refuseIncoming(call))
        return;
    const int id = callIdFor(call);
    const bool ended = state == LinphoneCallStateEnd || state == LinphoneCallStateError;
    Call &entry = calls_[id];
    if (!known && linphone_call_get_dir(call) == LinphoneCallOutgoing)
        adoptReferredCall(id, entry, call);
    // Each step of a call asked for by the other party of one of ours is
    // reported to that party in a NOTIFY on its call; one queued behind the
    // call's own re-INVITE goes once that is over.
    if (entry.referredBy >= 0) {
        if (Call *first = findCall(entry.referredBy))
            noteTransferReport(*first);
    } else if ((state == LinphoneCallStateStreamsRunning || state == LinphoneCallStatePaused) &&
               std::chrono::steady_clock::now() < entry.reportUnansweredUntil) {
        noteTransferReport(entry);
    }
    if (state == LinphoneCallStateStreamsRunning) {
        if (entry.lastState != TORVI_CALL_STATE_CONFIRMED)
            logMediaSecurity(id, call);
        const LinphoneCallParams *current = linphone_call_get_current_params(call);
        if (current &&
            linphone_call_params_get_media_encryption(current) != LinphoneMediaEncryptionSRTP)
            endUnencrypted(id, entry, call,
                           "its media is not encrypted and the account requires it");
    }
    // A line with STUN and no ICE finds its public audio address with
    // liblinphone's ICE gathering (engine_network.cpp), which liblinphone
    // drops when the caller offers no ICE: the answer then carries the
    // private address. Once the call is up, a re-INVITE of ours, gathered
    // afresh, offers the public one.
    if (state == LinphoneCallStateStreamsRunning && entry.lastState != TORVI_CALL_STATE_CONFIRMED &&
        linphone_call_get_dir(call) == LinphoneCallIncoming) {
        auto line = accounts_.find(accountIdFor(call));
        bool noIce = false;
        if (LinphoneCallStats *stats = linphone_call_get_audio_stats(call)) {
            noIce = linphone_call_stats_get_ice_state(stats) == LinphoneIceStateNotActivated;
            linphone_call_stats_unref(stats);
        }
        if (noIce && line != accounts_.end() && !line->second.stunServer.empty() &&
            !line->second.ice)
            entry.publicAddressOfferAt =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }
    publishState(id, ended ? std::nullopt : std::optional(state));

    if (state == LinphoneCallStateReferred) {
        placeReferredCall(id, entry, call);
        return;
    }
    if (state == LinphoneCallStateIncomingReceived) {
        reportIncoming(id, entry, call);
        return;
    }
    const CallStateMapping *mapping = callStateMapping(state);
    if (!mapping)
        return;
    // A call being ended for want of encryption was never up for the program.
    if (entry.plainRefused && mapping->state != TORVI_CALL_STATE_DISCONNECTED)
        return;
    int code = mapping->code;
    std::string text = mapping->text;
    if (mapping->action == CallStateAction::MarkConnected)
        entry.connected = true;
    else if (mapping->action == CallStateAction::ExplainEnd)
        explainEnd(entry, call, code, text);
    reportCallState(id, entry, mapping->state, code, text, message);
    onRecordedCallState(id, state);
    followHold(id, entry, state);
    // A transfer asked of us is done once the new party answered: the call
    // it replaces ends, whether or not the party who asked hangs up.
    // One that failed gives the call back: liblinphone held it for the
    // transfer and does not always resume it.
    if ((state == LinphoneCallStateConnected || ended) && entry.referredBy >= 0) {
        const int original = std::exchange(entry.referredBy, -1);
        Call *first = findCall(original);
        if (first && !ended) {
            LogSink::get().info("call " + std::to_string(original) + ": transferred to call " +
                                std::to_string(id) + ", ending it");
            hangup(original);
        } else if (first && !entry.referrerWasHeld) {
            LogSink::get().info("call " + std::to_string(original) + ": the transfer to call " +
                                std::to_string(id) + " failed, resuming it");
            first->resumeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
    }
    if (mapping->state == TORVI_CALL_STATE_DISCONNECTED)
        forgetCall(id, call);
}

// Ties a new outgoing call to the call whose other party asked for the transfer. Without a
// referrer, or with one that is no longer registered, the call goes on as an ordinary one.
void Engine::adoptReferredCall(int id, Call &entry, LinphoneCall *call) {
    LinphoneCall *referrer = linphone_call_get_transferer_call(call);
    auto known = referrer ? callIds_.find(referrer) : callIds_.end();
    if (known == callIds_.end())
        return;
    const Call *original = findCall(known->second);
    if (!original)
        return;
    entry.referredBy = known->second;
    // A snapshot from before the transfer has an outcome; onCallState uses it to decide whether a
    // failed transfer should resume the original.
    entry.referrerWasHeld = original->held;
    // Replaces the guess made by accountIdFor, which looked at the To address, and for an outgoing
    // call that is the remote party.
    entry.accountId = original->accountId;
    const std::string to = nameAddress(linphone_call_get_remote_address(call));
    LogSink::get().info("call " + std::to_string(id) + ": to " + to + ", asked for by the other " +
                        "party of call " + std::to_string(entry.referredBy));
    events().push(TORVI_EVENT_REFERRED_CALL, id, TORVI_CALL_STATE_CALLING, entry.referredBy,
                  entry.accountId, to);
}

void Engine::reportIncoming(int id, Call &entry, LinphoneCall *call) {
    entry.incoming = true;
    entry.lastState = TORVI_CALL_STATE_INCOMING;
    const std::string from = nameAddress(linphone_call_get_remote_address(call));
    LogSink::get().info("call " + std::to_string(id) + ": incoming from " + from);
    const char *sipCallId = linphone_call_log_get_call_id(linphone_call_get_call_log(call));
    if (const std::optional<IntercomAsk> ask = takeInvite(sipCallId ? sipCallId : "")) {
        if (const std::optional<int> after = answerAfterOf(ask->callInfo, ask->alertInfo)) {
            auto account = accounts_.find(entry.accountId);
            const bool trusted = account != accounts_.end() &&
                                 isLineServer(account->second.domain, account->second.transport,
                                              ask->viaHost, ask->viaPort);
            std::string text = ask->callInfo + "\n" + ask->alertInfo;
            if (text.size() >= TORVI_EVENT_TEXT_SIZE)
                text.resize(TORVI_EVENT_TEXT_SIZE - 1);
            LogSink::get().info("call " + std::to_string(id) + ": asks to be answered after " +
                                std::to_string(*after) + " s, " +
                                (trusted ? "through the line's server" : "not from its server"));
            events().push(TORVI_EVENT_ANSWER_ASKED, id, *after, trusted ? 1 : 0, entry.accountId,
                          text);
        }
    }
    events().push(TORVI_EVENT_INCOMING_CALL, id, TORVI_CALL_STATE_INCOMING, 0, entry.accountId,
                  from);
}

// The status and reason phrase of an ended call: liblinphone's, or, where it
// has none (or a 200 for a call that never connected), what the ending was.
void Engine::explainEnd(const Call &entry, LinphoneCall *call, int &code, std::string &text) {
    // Comes first because the 488 must win over whatever liblinphone recorded for the ending.
    if (entry.plainRefused) {
        code = 488;
        text = "Not Acceptable Here";
        return;
    }
    const LinphoneErrorInfo *error = linphone_call_get_error_info(call);
    code = error ? linphone_error_info_get_protocol_code(error) : 0;
    const char *phrase = error ? linphone_error_info_get_phrase(error) : nullptr;
    text = phrase ? phrase : "";
    // A real answer such as 486 is kept, and so is a 200 for a call that was connected. Code 0, or
    // a 200 without a connection, falls through to the cases below.
    if (code != 0 && !(code == 200 && !entry.connected))
        return;
    // Without a usable code, the flags decide: connected gives 200, an incoming call ended here
    // 603, an incoming call the caller gave up 487, an outgoing call cancelled here 487, and an
    // outgoing call that ended by itself 408.
    if (entry.connected) {
        code = 200;
        text = "OK";
    } else if (entry.incoming && entry.localEnd) {
        code = 603;
        text = "Decline";
    } else if (entry.localEnd || entry.incoming) {
        // Cancelled here, or given up by the caller.
        code = 487;
        text = "Request Terminated";
    } else {
        code = 408;
        text = "Request Timeout";
    }
}

// Queues a call-state event when the state differs from the last one reported.
void Engine::reportCallState(int id, Call &entry, int state, int code, const std::string &text,
                             const char *message) {
    // Several liblinphone states share one reported state. StreamsRunning, Pausing and Paused are
    // all CONFIRMED, so putting a call on hold queues no further call-state event.
    if (state == entry.lastState)
        return;
    entry.lastState = state;
    if (state == TORVI_CALL_STATE_DISCONNECTED || state == TORVI_CALL_STATE_CONFIRMED)
        LogSink::get().info("call " + std::to_string(id) + ": state " + std::to_string(state) +
                            " code " + std::to_string(code) + " " + text +
                            (message ? std::string(" (") + message + ")" : ""));
    events().push(TORVI_EVENT_CALL_STATE, id, state, code, 0, text);
}

// onCallGone runs while the id can still be looked up. The reference from callIdFor is dropped
// before the erase, since the pointer is read from the entry. Any Call reference or pointer for
// this id is invalid afterwards.
void Engine::forgetCall(int id, LinphoneCall *call) {
    onCallGone(id);
    callIds_.erase(call);
    linphone_call_unref(calls_[id].call);
    calls_.erase(id);
}

// liblinphone keeps every call it had in a history of its own, in memory
// (each entry with its addresses and quality report, about 4 kB a call, and
// a row in its in-memory database) and never forgets any while the engine
// runs: a phone that runs for weeks would grow without end. The program
// keeps its own call log, so liblinphone's is emptied after each call has
// been written to it, outside liblinphone's own callbacks. A call keeps its
// own reference to its entry, so a running call is not affected.
void Engine::onCallLogged() {
    callLogged_ = true;
}

void Engine::dropCallLogs() {
    if (!callLogged_ || !core_)
        return;
    callLogged_ = false;
    linphone_core_clear_call_logs(core_);
}

// A call's or a watch's target as an address: a SIP address as it is, a
// user@host on SIP, a bare number on the account's own server, reached the
// way the account is. nullptr when it is no address.
LinphoneAddress *Engine::targetAddress(const Account &account, const std::string &target) const {
    LinphoneFactory *factory = linphone_factory_get();
    LinphoneAddress *address = nullptr;
    if (startsWith(target, "sip:") || startsWith(target, "sips:")) {
        address = linphone_factory_create_address(factory, target.c_str());
    } else if (target.find('@') != std::string::npos) {
        address = linphone_factory_create_address(factory, ("sip:" + target).c_str());
    } else {
        address = linphone_factory_create_address(factory, ("sip:" + account.domain).c_str());
        if (address)
            linphone_address_set_username(address, target.c_str());
    }
    // A full SIP address keeps the transport it names. For the others, udp needs no setting, tcp
    // is set as TCP, and any other value means TLS.
    if (address && !startsWith(target, "sip") && account.transport != "udp")
        linphone_address_set_transport(address, account.transport == "tcp" ? LinphoneTransportTcp
                                                                           : LinphoneTransportTls);
    return address;
}

// Returns the new call's id, or a TORVI_RESULT code when no call was made. The account and target
// checks come before an id is drawn, so their failures use up no number.
int Engine::makeCall(int accountId, const std::string &target) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return TORVI_RESULT_UNKNOWN_ACCOUNT;
    if (target.empty())
        return TORVI_RESULT_BAD_TARGET;
    const Account &account = it->second;
    AddressRef address(targetAddress(account, target));
    if (!address)
        return TORVI_RESULT_BAD_TARGET;

    ParamsRef params(linphone_core_create_call_params(core_, nullptr));
    linphone_call_params_enable_video(params.get(), FALSE);
    applyMediaSecurity(params.get(), account.srtp);
    // The call goes out on the chosen account.
    linphone_core_set_default_account(core_, account.account);

    // The id is fixed before inviting, because the recording's file name needs it and liblinphone
    // can report states from inside the invite. onCallState then reaches callIdFor, which takes
    // the id from pendingOutgoingId_.
    const int id = nextCallId_++;
    linphone_call_params_set_record_file(params.get(), recordFileFor(id).c_str());
    pendingOutgoingId_ = id;
    LinphoneCall *call =
        linphone_core_invite_address_with_params(core_, address.get(), params.get());
    // callIdFor resets the pending id when it takes it, so an unchanged value means the call is
    // not registered yet.
    if (pendingOutgoingId_ == id) {
        // No state change was reported while inviting.
        if (!call) {
            // Left in place, the promise would go to the next outgoing call that makeCall did not
            // start.
            pendingOutgoingId_ = -1;
            return TORVI_RESULT_CALL_FAILED;
        }
        callIdFor(call); // takes the promised id
    }
    // The call may already have failed and been forgotten during the invite. Its id is still
    // returned, since the events queued for it carry that id.
    auto found = calls_.find(id);
    if (found != calls_.end())
        found->second.accountId = accountId;
    LogSink::get().info("make_call: call " + std::to_string(id) + " to " +
                        addressText(address.get()));
    return id;
}

// The parameters are built from the ringing call itself, then narrowed to audio, given the
// recording file and set to the encryption of the call's account.
int Engine::answer(int callId) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    ParamsRef params(linphone_core_create_call_params(core_, entry->call));
    if (!params)
        return TORVI_RESULT_WRONG_CALL_STATE;
    linphone_call_params_enable_video(params.get(), FALSE);
    linphone_call_params_set_record_file(params.get(), recordFileFor(callId).c_str());
    applyMediaSecurity(params.get(), srtpOf(entry->accountId), entry->call);
    return linphone_call_accept_with_params(entry->call, params.get()) == 0
               ? TORVI_RESULT_OK
               : TORVI_RESULT_WRONG_CALL_STATE;
}

int Engine::hangup(int callId) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    if (entry->endAt)
        return TORVI_RESULT_OK; // ends once its report is answered
    entry->localEnd = true;
    const LinphoneCallState state = linphone_call_get_state(entry->call);
    int result;
    if (state == LinphoneCallStateIncomingReceived ||
        state == LinphoneCallStateIncomingEarlyMedia) {
        // A rejected call is answered 603 Decline: the person declined it.
        result = linphone_call_decline(entry->call, LinphoneReasonDeclined);
    } else if (std::chrono::steady_clock::now() < entry->reportUnansweredUntil) {
        // liblinphone sends its BYE again for every answer that reaches the
        // call after the first BYE (and before that BYE's own answer): the
        // BYE waits until the NOTIFY has had its answer.
        entry->endAt = entry->reportUnansweredUntil;
        LogSink::get().info("call " + std::to_string(callId) +
                            ": ending it once its transfer report is answered");
        return TORVI_RESULT_OK;
    } else {
        result = linphone_call_terminate(entry->call);
    }
    return result == 0 ? TORVI_RESULT_OK : TORVI_RESULT_WRONG_CALL_STATE;
}

// The ids are collected first, since hangup can lead to forgetCall, which erases from calls_ and
// would break a loop over it. An id that has vanished by its turn just yields an unknown-call
// result, which is ignored.
int Engine::hangupAll() {
    std::vector<int> ids;
    for (const auto &[id, call] : calls_)
        ids.push_back(id);
    for (int id : ids)
        hangup(id);
    return TORVI_RESULT_OK;
}

// Affects this call's microphone only and queues no event; the return value is the whole answer.
int Engine::setMute(int callId, bool on) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    linphone_call_set_microphone_muted(entry->call, on ? TRUE : FALSE);
    return TORVI_RESULT_OK;
}

// A hold or resume asked for while the call is being updated (its own
// re-INVITE out, or the other party's being answered) waits until the update
// is over; the last request wins. liblinphone refuses to pause in those
// states, and a refusal would leave the call audible while the program
// believes it held.
int Engine::setHold(int callId, bool on) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    const LinphoneCallState state = linphone_call_get_state(entry->call);
    // Dropping both earlier wishes is what makes the last request win: a hold queued during an
    // update and then withdrawn by a resume leaves nothing to carry out.
    entry->holdWanted = false;
    entry->resumeWanted = false;
    int result = 0;
    if (on) {
        switch (state) {
        case LinphoneCallStatePaused:
        case LinphoneCallStatePausing:
            return TORVI_RESULT_OK;
        case LinphoneCallStateStreamsRunning:
        // The other party's hold does not stand in for ours, so a call they paused is still paused
        // from this side.
        case LinphoneCallStatePausedByRemote:
            result = linphone_call_pause(entry->call);
            break;
        case LinphoneCallStateResuming:
        case LinphoneCallStateUpdating:
        case LinphoneCallStateUpdatedByRemote:
            // followHold carries this out at the next StreamsRunning or PausedByRemote.
            entry->holdWanted = true;
            return TORVI_RESULT_OK;
        default:
            result = -1;
        }
    } else {
        switch (state) {
        case LinphoneCallStateStreamsRunning:
        case LinphoneCallStateResuming:
        case LinphoneCallStateUpdating:
        case LinphoneCallStateUpdatedByRemote:
        case LinphoneCallStatePausedByRemote:
            return TORVI_RESULT_OK; // not held, or no longer once the update is over
        case LinphoneCallStatePausing:
            // A pause under way can't be taken back, so followHold resumes the call once Paused is
            // reached.
            entry->resumeWanted = true;
            return TORVI_RESULT_OK;
        case LinphoneCallStatePaused:
            result = linphone_call_resume(entry->call);
            break;
        default:
            result = -1;
        }
    }
    if (result == 0)
        return TORVI_RESULT_OK;
    // Besides the return code, an event repeats the unchanged hold state, so a program that
    // already shows the new one can correct itself.
    reportHold(callId, *entry, entry->held, TORVI_RESULT_WRONG_CALL_STATE);
    return TORVI_RESULT_WRONG_CALL_STATE;
}

// Carries out the wishes setHold had to queue, and otherwise reports the hold state the call has
// settled in.
void Engine::followHold(int id, Call &entry, LinphoneCallState state) {
    if (state == LinphoneCallStatePaused) {
        if (entry.resumeWanted) {
            entry.resumeWanted = false;
            // On success nothing is reported. entry.held was never set, so the later
            // StreamsRunning is silent too, and the program sees no brief hold.
            if (linphone_call_resume(entry.call) == 0)
                return;
            reportHold(id, entry, true, TORVI_RESULT_WRONG_CALL_STATE);
            return;
        }
        reportHold(id, entry, true, 0);
        return;
    }
    // Resuming, Updating and the like are still in motion; a wish stays queued until one of these
    // two settled states.
    if (state != LinphoneCallStateStreamsRunning && state != LinphoneCallStatePausedByRemote)
        return;
    if (entry.holdWanted) {
        entry.holdWanted = false;
        // Success is reported later, when the call reaches Paused.
        if (linphone_call_pause(entry.call) == 0)
            return;
        reportHold(id, entry, false, TORVI_RESULT_WRONG_CALL_STATE);
        return;
    }
    reportHold(id, entry, false, 0);
}

// An event when the hold changed, or when a request failed.
void Engine::reportHold(int id, Call &entry, bool held, int code) {
    // A failure passes even with an unchanged state, while repeated StreamsRunning reports without
    // a change stay silent.
    if (held == entry.held && code == 0)
        return;
    entry.held = held;
    LogSink::get().info("call " + std::to_string(id) + (held ? ": held" : ": not held") +
                        (code != 0 ? " (the request could not be carried out)" : ""));
    events().push(TORVI_EVENT_HOLD, id, held ? 1 : 0, code, entry.accountId, "");
}

// The whole string is checked before anything is queued, so 12x sends nothing, not even 12.
// Letters a to d are accepted and sent as capitals. An OK means the digits were queued, not that
// they have been sent.
int Engine::sendDtmf(int callId, const std::string &digits) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    std::string clean;
    for (char c : digits) {
        // toupper is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char.
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::string("0123456789*#ABCD").find(u) == std::string::npos)
            return TORVI_RESULT_BAD_DIGITS;
        clean += u;
    }
    if (clean.empty())
        return TORVI_RESULT_BAD_DIGITS;
    const LinphoneCallState state = linphone_call_get_state(entry->call);
    if (state != LinphoneCallStateStreamsRunning && state != LinphoneCallStatePausedByRemote &&
        state != LinphoneCallStateUpdatedByRemote && state != LinphoneCallStatePaused)
        return TORVI_RESULT_NO_MEDIA;
    // Appended, not sent directly, so digits typed while earlier ones are still going out keep
    // their order.
    entry->pendingDtmf += clean;
    flushDtmf(*entry);
    return TORVI_RESULT_OK;
}

// Sends all waiting digits in one request, unless an earlier batch is still going out. Digits held
// back stay in pendingDtmf and need a later call of this method.
void Engine::flushDtmf(Call &call) {
    const auto now = std::chrono::steady_clock::now();
    if (call.pendingDtmf.empty() || now < call.dtmfBusyUntil)
        return;
    if (linphone_call_send_dtmfs(call.call, call.pendingDtmf.c_str()) == 0) {
        // Allows 200 ms for each digit plus 50, so 1234 blocks the next batch for 850 ms. The
        // length must be read before the queue is cleared.
        call.dtmfBusyUntil = now + std::chrono::milliseconds(200 * call.pendingDtmf.size() + 50);
        call.pendingDtmf.clear();
    } else {
        // The digits are kept, and the next attempt can be made after 100 ms.
        call.dtmfBusyUntil = now + 100ms;
    }
}

bool Engine::callRemote(int callId, std::string &address, std::string &displayName) const {
    const auto it = calls_.find(callId);
    if (it == calls_.end() || !it->second.call)
        return false;
    const LinphoneAddress *remote = linphone_call_get_remote_address(it->second.call);
    address = uriOnly(remote);
    displayName = displayNameOf(remote);
    return true;
}

} // namespace torvi
