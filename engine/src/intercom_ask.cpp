/*
 * Keeps what new INVITEs carry until it is asked for, and works out what those fields mean.
 * noteInvite() copies the fields into a bounded queue under the Call-ID, and takeInvite() moves an
 * entry out again, so each kept entry is handed over once. Both share the queue through one mutex,
 * and noting must come before taking. answerAfterOf() and isLineServer() keep no state; the latter
 * resolves host names, so it can block for as long as a lookup takes.
 */
#include "intercom_ask.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <cstdlib>

namespace torvi {

namespace {

// The cast to unsigned char in the lambda matters: std::tolower is undefined for negative values,
// which bytes above 127 become where char is signed.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string fieldValue(belle_sip_message_t *message, const char *name) {
    belle_sip_header_t *header = belle_sip_message_get_header(message, name);
    if (!header)
        return {};
    const char *value = belle_sip_header_get_unparsed_value(header);
    return value ? value : "";
}

struct Kept {
    std::string callId;
    IntercomAsk ask;
};

std::mutex keptMutex;
// Guarded by keptMutex. The limit below bounds the memory used by INVITEs whose entry is never
// taken.
std::deque<Kept> kept; // newest last
constexpr std::size_t keptMost = 32;

} // namespace

// Call-Info wins over Alert-Info, and only its first "answer-after=" is read. "answer-after=5"
// gives 5, while "answer-after=" without a digit falls through to the Alert-Info check.
std::optional<int> answerAfterOf(const std::string &callInfo, const std::string &alertInfo) {
    const std::string info = lowered(callInfo);
    const std::string key = "answer-after=";
    const std::size_t at = info.find(key);
    if (at != std::string::npos) {
        std::size_t i = at + key.size();
        long seconds = 0;
        std::size_t digits = 0;
        // Six digits at most keep the sum far from overflow: "9999999" is read as 999999 and then
        // capped to 3600 below.
        while (i < info.size() && std::isdigit(static_cast<unsigned char>(info[i])) && digits < 6) {
            seconds = seconds * 10 + (info[i] - '0');
            ++i;
            ++digits;
        }
        if (digits > 0)
            return int(std::min<long>(seconds, 3600));
    }
    const std::string alert = lowered(alertInfo);
    if (alert.find("info=alert-autoanswer") != std::string::npos ||
        alert.find("auto answer") != std::string::npos ||
        alert.find("auto-answer") != std::string::npos)
        return 0;
    return std::nullopt;
}

namespace {

// The numeric addresses a host name or address stands for.
std::vector<std::string> addressesOf(const std::string &host) {
    std::vector<std::string> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type makes the resolver list each address once instead of once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return out;
    for (addrinfo *it = found; it; it = it->ai_next) {
        char text[NI_MAXHOST];
        // NI_NUMERICHOST avoids a reverse lookup and writes equal addresses as equal text, which
        // the string comparison in isLineServer() relies on.
        if (getnameinfo(it->ai_addr, it->ai_addrlen, text, sizeof text, nullptr, 0,
                        NI_NUMERICHOST) == 0)
            out.emplace_back(text);
    }
    freeaddrinfo(found);
    return out;
}

// getaddrinfo() does not take the brackets of an IPv6 literal: "[::1]" becomes "::1".
std::string unbracketed(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

// Ports are compared first, so a mismatch costs no lookup. A name that does not resolve yields no
// addresses and therefore false.
bool isLineServer(const std::string &domain, const std::string &transport, const std::string &host,
                  int port) {
    if (host.empty())
        return false;
    std::string serverHost = domain;
    int serverPort = 0;
    const std::size_t close = domain.rfind(']');
    const std::size_t colon = domain.rfind(':');
    // A single colon outside brackets separates the port, as in "host:5070". Several colons
    // without brackets are a bare IPv6 address and stay whole; "[::1]:5070" goes to the branch
    // below.
    if (colon != std::string::npos && (close == std::string::npos || colon > close) &&
        domain.find(':') == colon) {
        serverHost = domain.substr(0, colon);
        serverPort = std::atoi(domain.c_str() + colon + 1);
    } else if (close != std::string::npos && colon != std::string::npos && colon > close) {
        serverHost = domain.substr(0, colon);
        serverPort = std::atoi(domain.c_str() + colon + 1);
    }
    // The line's transport supplies the default for both sides: with "tls", a domain without a
    // port matches a sender port of 0 or 5061.
    const int fallback = lowered(transport) == "tls" ? 5061 : 5060;
    if ((serverPort > 0 ? serverPort : fallback) != (port > 0 ? port : fallback))
        return false;
    const std::vector<std::string> sender = addressesOf(unbracketed(host));
    const std::vector<std::string> server = addressesOf(unbracketed(serverHost));
    for (const std::string &a : sender)
        if (std::find(server.begin(), server.end(), a) != server.end())
            return true;
    return false;
}

void noteInvite(belle_sip_message_t *message) {
    if (!belle_sip_message_is_request(message))
        return;
    auto *request = BELLE_SIP_REQUEST(message);
    const char *method = belle_sip_request_get_method(request);
    if (!method || std::string(method) != "INVITE")
        return;
    auto *to = belle_sip_message_get_header_by_type(message, belle_sip_header_to_t);
    if (!to || belle_sip_header_to_get_tag(to))
        return; // a re-INVITE within a call
    auto *callIdHeader = belle_sip_message_get_header_by_type(message, belle_sip_header_call_id_t);
    const char *callId =
        callIdHeader ? belle_sip_header_call_id_get_call_id(callIdHeader) : nullptr;
    if (!callId)
        return;
    IntercomAsk ask;
    ask.callInfo = fieldValue(message, "Call-Info");
    ask.alertInfo = fieldValue(message, "Alert-Info");
    if (auto *via = belle_sip_message_get_header_by_type(message, belle_sip_header_via_t)) {
        const char *received = belle_sip_header_via_get_received(via);
        const char *host = belle_sip_header_via_get_host(via);
        ask.viaHost = received ? received : (host ? host : "");
        const int rport = belle_sip_header_via_get_rport(via);
        ask.viaPort = rport > 0 ? rport : std::max(0, belle_sip_header_via_get_port(via));
    }
    std::lock_guard lock(keptMutex);
    // A repeated Call-ID adds a second entry instead of replacing the first; takeInvite() searches
    // from the newest end.
    kept.push_back({callId, std::move(ask)});
    while (kept.size() > keptMost)
        kept.pop_front();
}

std::optional<IntercomAsk> takeInvite(const std::string &callId) {
    std::lock_guard lock(keptMutex);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->callId == callId) {
            IntercomAsk ask = std::move(it->ask);
            // base() of a reverse iterator points one element past it, so the iterator is advanced
            // first to erase the matched entry itself.
            kept.erase(std::next(it).base());
            return ask;
        }
    }
    return std::nullopt;
}

} // namespace torvi
