// Blind and attended transfer: a REFER on the call, its progress followed
// through the NOTIFYs the transferee sends, and our call (or both calls of an
// attended transfer) ended once the transferee reports success.
#include "engine.h"

#include "log_sink.h"

#include <cctype>

namespace torvi {

namespace {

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
