// Blind and attended transfer: a REFER on the call, its progress followed
// through the NOTIFYs the transferee sends, and our call (or both calls of an
// attended transfer) ended once the transferee reports success.
//
// The other way round, a REFER from the other party of one of our calls: the
// new call goes out from that call's line (its address, credentials and
// server) with the line's media encryption, its progress goes back to the
// other party in NOTIFYs, and the first call ends once the new party has
// answered and that report could be answered too.
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace torvi {

namespace {

using namespace std::chrono_literals;

// How long a NOTIFY about a transfer asked of us is given for its answer
// before the call it went on may be ended: enough for a NOTIFY lost once or
// twice over UDP (sent again after 0.5 and 1.5 s).
constexpr auto kReportAnswerWait = 2s;

std::string trimmed(const std::string &text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool hasScheme(const std::string &text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = text.substr(0, colon);
    for (auto &c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "sip" || scheme == "sips";
}

std::string uriText(const LinphoneAddress *address) {
    char *text = linphone_address_as_string_uri_only(address);
    std::string out = text ? text : "";
    bctbx_free(text);
    return out;
}

} // namespace

int Engine::transfer(int callId, const std::string &rawTarget) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    if (entry->lastState != TORVI_CALL_STATE_CONFIRMED)
        return TORVI_RESULT_WRONG_CALL_STATE;
    const std::string target = trimmed(rawTarget);
    if (target.empty())
        return TORVI_RESULT_BAD_TRANSFER_TARGET;

    LinphoneFactory *factory = linphone_factory_get();
    LinphoneAddress *address = nullptr;
    if (hasScheme(target)) {
        // A SIP URI is used as given.
        address = linphone_factory_create_address(factory, target.c_str());
    } else {
        // A bare number (or user@host) on the domain of the call's account,
        // reached the way the account is.
        auto account = accounts_.find(entry->accountId);
        std::string domain;
        std::string transport = "udp";
        if (account != accounts_.end()) {
            domain = account->second.domain;
            transport = account->second.transport;
        } else if (const LinphoneAddress *local = linphone_call_get_to_address(entry->call)) {
            const char *host = linphone_address_get_domain(local);
            domain = host ? host : "";
        }
        if (target.find('@') != std::string::npos) {
            address = linphone_factory_create_address(factory, ("sip:" + target).c_str());
        } else if (!domain.empty()) {
            address = linphone_factory_create_address(factory, ("sip:" + domain).c_str());
            if (address)
                linphone_address_set_username(address, target.c_str());
        }
        if (address && transport != "udp")
            linphone_address_set_transport(address, transport == "tcp" ? LinphoneTransportTcp
                                                                       : LinphoneTransportTls);
    }
    if (!address)
        return TORVI_RESULT_BAD_TRANSFER_TARGET;
    const std::string referTo = uriText(address);
    const int status = linphone_call_transfer_to(entry->call, address);
    linphone_address_unref(address);
    if (status != 0) {
        LogSink::get().warning("transfer: call " + std::to_string(callId) +
                               " refused the transfer to " + referTo);
        return TORVI_RESULT_TRANSFER_REFUSED;
    }
    entry->replacesCall = -1;
    entry->transferAccepted = false;
    LogSink::get().info("transfer: call " + std::to_string(callId) + " referred to " + referTo);
    return TORVI_RESULT_OK;
}

int Engine::transferReplace(int callId, int otherCallId) {
    if (callId == otherCallId)
        return TORVI_RESULT_UNKNOWN_CALL;
    Call *entry = findCall(callId);
    Call *other = findCall(otherCallId);
    if (!entry || !other)
        return TORVI_RESULT_UNKNOWN_CALL;
    if (entry->lastState != TORVI_CALL_STATE_CONFIRMED ||
        other->lastState != TORVI_CALL_STATE_CONFIRMED)
        return TORVI_RESULT_WRONG_CALL_STATE;
    if (linphone_call_transfer_to_another(entry->call, other->call) != 0) {
        LogSink::get().warning("transfer_replace: call " + std::to_string(callId) +
                               " refused the transfer");
        return TORVI_RESULT_TRANSFER_REFUSED;
    }
    entry->replacesCall = otherCallId;
    entry->transferAccepted = false;
    LogSink::get().info("transfer_replace: call " + std::to_string(callId) +
                        " referred to the party of call " + std::to_string(otherCallId));
    return TORVI_RESULT_OK;
}

// liblinphone places the new call itself unless it is placed during the
// notification of the REFER; it would go out on liblinphone's default line,
// unencrypted. Placed here, it carries the line of the call that was
// transferred and that line's media encryption, as a call made from that line
// would.
void Engine::placeReferredCall(int id, const Call &entry, LinphoneCall *call) {
    ParamsRef params(linphone_core_create_call_params(core_, nullptr));
    if (!params)
        return;
    linphone_call_params_enable_video(params.get(), FALSE);
    applyMediaSecurity(params.get(), srtpOf(entry.accountId));
    LinphoneProxyConfig *line =
        linphone_core_get_proxy_config_by_idkey(core_, lineIdKey(entry.accountId).c_str());
    if (line)
        linphone_call_params_set_proxy_config(params.get(), line);
    // liblinphone takes the line's identity and NAT policy from the
    // parameters but sends the INVITE through the default line's server:
    // the line becomes the default, as for a call placed from it.
    if (auto account = accounts_.find(entry.accountId); account != accounts_.end())
        linphone_core_set_default_account(core_, account->second.account);
    const int newId = nextCallId_++;
    linphone_call_params_set_record_file(params.get(), recordFileFor(newId).c_str());
    pendingOutgoingId_ = newId;
    LinphoneCall *placed = linphone_core_start_refered_call(core_, call, params.get());
    if (pendingOutgoingId_ == newId) {
        // No state change was reported while placing it.
        pendingOutgoingId_ = -1;
        if (placed) {
            const int taken = callIdFor(placed);
            adoptReferredCall(taken, calls_[taken], placed);
        }
    }
    if (!placed)
        LogSink::get().warning("call " + std::to_string(id) +
                               ": the call its other party asked for could not be placed");
    else if (!line)
        LogSink::get().warning("call " + std::to_string(id) +
                               ": on no line; the call its other party asked for goes out on "
                               "the default line");
}

void Engine::noteTransferReport(Call &referrer) {
    referrer.reportUnansweredUntil = std::chrono::steady_clock::now() + kReportAnswerWait;
    if (referrer.endAt)
        referrer.endAt = referrer.reportUnansweredUntil;
}

void Engine::endWaitingCalls(std::chrono::steady_clock::time_point now) {
    std::vector<int> due;
    for (const auto &[id, call] : calls_)
        if (call.endAt && now >= *call.endAt)
            due.push_back(id);
    // Ending a call may forget it at once.
    for (int id : due) {
        Call *entry = findCall(id);
        if (!entry)
            continue;
        entry->endAt.reset();
        LogSink::get().info("call " + std::to_string(id) + ": ending it");
        linphone_call_terminate(entry->call);
    }
}

void Engine::onTransferState(LinphoneCall *call, LinphoneCallState state) {
    auto known = callIds_.find(call);
    if (known == callIds_.end())
        return;
    const int id = known->second;
    Call *entry = findCall(id);
    if (!entry)
        return;
    switch (state) {
    case LinphoneCallStateOutgoingProgress:
        entry->transferAccepted = true;
        break;
    case LinphoneCallStateConnected: {
        LogSink::get().info("transfer: call " + std::to_string(id) +
                            " was taken over by the transfer target");
        events().push(TORVI_EVENT_TRANSFER, id, TORVI_TRANSFER_DONE, 0, 0, {});
        // The transferee talks to the target now: our leg is done. In an
        // attended transfer the target replaces its call with us and ends
        // it; ending it here as well covers targets that keep it.
        const int replaced = entry->replacesCall;
        hangup(id);
        if (replaced >= 0 && findCall(replaced))
            hangup(replaced);
        break;
    }
    case LinphoneCallStateError: {
        // liblinphone does not pass the far end's status on; whether the
        // REFER itself was taken tells a refusal from a target not reached.
        const bool accepted = entry->transferAccepted;
        LogSink::get().warning("transfer: call " + std::to_string(id) +
                               (accepted ? ": the transfer target was not reached"
                                         : ": the other party refused the transfer") +
                               "; the call goes on");
        events().push(TORVI_EVENT_TRANSFER, id,
                      accepted ? TORVI_TRANSFER_FAILED : TORVI_TRANSFER_REFUSED, 0, 0, {});
        break;
    }
    default:
        break;
    }
}

} // namespace torvi
