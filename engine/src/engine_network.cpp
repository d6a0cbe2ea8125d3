// A line's network settings (outbound proxy, authentication name,
// registration lifetime, STUN, ICE, TURN, keep-alive), the machine's network
// changes and a call's audio figures. Everything is liblinphone's own: the
// proxy is the account's server address and route, the NAT traversal a NAT policy of the
// account's own, which its calls use whichever way they came (placed,
// received, or placed for a transfer: they carry the line's account).
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// The SIP stack under a core (see engine.cpp).
extern "C" __attribute__((weak)) void *linphone_core_get_sal(const LinphoneCore *core);

// liblinphone keeps one keep-alive period for its SIP stack and reads it from
// its configuration only when it starts; the stack's own setter (a member
// function of its SIP layer, taking the layer and the period in ms) is
// exported but not declared in its headers. Weak: a liblinphone without it
// keeps the period it started with.
extern "C" void torviSalSetKeepAlivePeriod(void *sal, unsigned int milliseconds) __asm__(
    "_ZN15LinphonePrivate3Sal18setKeepAlivePeriodEj") __attribute__((weak));

namespace torvi {

namespace {

// Between keep-alive packets when no line asks for another period.
constexpr int kDefaultKeepAliveSeconds = 15;

// Session timers (RFC 4028): the interval offered, and the shortest taken
// from a far end that asks for one.
constexpr int kSessionExpires = 1800;
constexpr int kSessionExpiresMin = 90;

std::string hostOf(const std::string &hostPort) {
    if (!hostPort.empty() && hostPort.front() == '[')
        return hostPort.substr(0, hostPort.find(']') + 1);
    return hostPort.substr(0, hostPort.find(':'));
}

} // namespace

void Engine::configureSessionTimers() {
    linphone_core_set_session_expires_enabled(core_, TRUE);
    linphone_core_set_session_expires_value(core_, kSessionExpires);
    linphone_core_set_session_expires_min_value(core_, kSessionExpiresMin);
    linphone_core_set_session_expires_refresher_value(core_,
                                                      LinphoneSessionExpiresRefresherUnspecified);
}

bool Engine::updateAccountParams(Account &account,
                                 const std::function<void(LinphoneAccountParams *)> &change) {
    LinphoneAccountParams *params =
        linphone_account_params_clone(linphone_account_get_params(account.account));
    if (!params)
        return false;
    change(params);
    const int status = linphone_account_set_params(account.account, params);
    linphone_account_params_unref(params);
    return status == 0;
}

void Engine::applyKeepAlive() {
    int seconds = -1;
    bool anyAsked = false;
    for (const auto &[id, account] : accounts_) {
        if (account.keepAlive < 0)
            continue;
        anyAsked = true;
        if (account.keepAlive > 0 && (seconds < 0 || account.keepAlive < seconds))
            seconds = account.keepAlive;
    }
    if (!anyAsked)
        seconds = kDefaultKeepAliveSeconds;
    else if (seconds < 0)
        seconds = 0; // every line that asked turned it off
    const unsigned int ms = static_cast<unsigned int>(seconds) * 1000u;
    linphone_config_set_int(linphone_core_get_config(core_), "sip", "keepalive_period",
                            static_cast<int>(ms));
    void *sal = linphone_core_get_sal ? linphone_core_get_sal(core_) : nullptr;
    if (torviSalSetKeepAlivePeriod && sal) {
        torviSalSetKeepAlivePeriod(sal, ms);
        LogSink::get().info("keep-alive: every " + std::to_string(seconds) + " s" +
                            (seconds == 0 ? " (off)" : ""));
    } else {
        LogSink::get().warning("keep-alive: the SIP stack's period cannot be changed; it stays "
                               "as it started");
    }
}

void Engine::applyNatPolicy(int accountId, Account &account) {
    LinphoneNatPolicy *policy = linphone_core_create_nat_policy(core_);
    if (!policy)
        return;
    const bool stun = !account.stunServer.empty();
    if (stun)
        linphone_nat_policy_set_stun_server(policy, account.stunServer.c_str());
    linphone_nat_policy_enable_stun(policy, stun);
    // liblinphone (5.1) cannot find a call's public audio address with STUN
    // alone: its test for that binds the call's RTP port, which the call's
    // audio stream holds by then, and gives up (and it would ask the
    // core-wide policy's server, not the line's). Its ICE gathering sends
    // the binding requests from the RTP socket itself, to the line's server,
    // and puts the answer in the c= and m= lines, where a far end without
    // ICE sends its audio. So a line with a STUN server has liblinphone's
    // ICE on, whatever its own ICE setting.
    const bool iceForStun = stun && !account.ice;
    linphone_nat_policy_enable_ice(policy, account.ice || iceForStun);
    linphone_nat_policy_enable_turn(policy, account.turn && stun);
    if (!account.turnUser.empty())
        linphone_nat_policy_set_stun_server_username(policy, account.turnUser.c_str());
    linphone_nat_policy_enable_upnp(policy, FALSE);
    updateAccountParams(account, [policy](LinphoneAccountParams *params) {
        linphone_account_params_set_nat_policy(params, policy);
    });
    linphone_nat_policy_unref(policy);

    // The TURN server's challenge is answered from an authentication record
    // with its user name, for the STUN server's host; the one added before
    // goes (never the line's own, should the names be the same).
    if (!account.turnAuthUser.empty() &&
        !(account.turnAuthUser == account.user && account.turnAuthHost == lineHost(account))) {
        if (const LinphoneAuthInfo *old = linphone_core_find_auth_info(
                core_, nullptr, account.turnAuthUser.c_str(),
                account.turnAuthHost.empty() ? nullptr : account.turnAuthHost.c_str()))
            linphone_core_remove_auth_info(core_, old);
    }
    account.turnAuthUser.clear();
    account.turnAuthHost.clear();
    const std::string host = hostOf(account.stunServer);
    if (!account.turnUser.empty() && !account.turnPassword.empty() &&
        !(account.turnUser == account.user && host == lineHost(account))) {
        LinphoneAuthInfo *auth = linphone_factory_create_auth_info(
            linphone_factory_get(), account.turnUser.c_str(), nullptr, account.turnPassword.c_str(),
            nullptr, nullptr, host.empty() ? nullptr : host.c_str());
        linphone_core_add_auth_info(core_, auth);
        linphone_auth_info_unref(auth);
        account.turnAuthUser = account.turnUser;
        account.turnAuthHost = host;
    }
    LogSink::get().info("account " + std::to_string(accountId) + ": STUN " +
                        (stun ? account.stunServer : std::string("none")) + ", ICE " +
                        (account.ice ? "on"
                         : iceForStun
                             ? "off (liblinphone's ICE on, to find the public address by STUN)"
                             : "off") +
                        ", TURN " + (account.turn && stun ? "on" : "off"));
}

std::string Engine::lineHost(const Account &account) const {
    const LinphoneAddress *identity =
        linphone_account_params_get_identity_address(linphone_account_get_params(account.account));
    const char *host = identity ? linphone_address_get_domain(identity) : nullptr;
    return host ? host : "";
}

void Engine::applyAuthUser(Account &account, const std::string &previous) {
    const std::string host = lineHost(account);
    const LinphoneAuthInfo *found = linphone_core_find_auth_info(
        core_, nullptr, account.user.c_str(), host.empty() ? nullptr : host.c_str());
    if (!found)
        return;
    LinphoneAuthInfo *changed = linphone_auth_info_clone(found);
    linphone_auth_info_set_userid(changed,
                                  account.authUser.empty() ? nullptr : account.authUser.c_str());
    // A realm learnt from the old name's challenge does not hold for the new one.
    if (account.authUser != previous)
        linphone_auth_info_set_realm(changed, nullptr);
    linphone_core_remove_auth_info(core_, found);
    linphone_core_add_auth_info(core_, changed);
    linphone_auth_info_unref(changed);
}

// liblinphone registers again by itself only when the registrar or the
// identity changed, and a refresh asked for while a REGISTER is under way is
// dropped: the line stops registering and starts again with what it has now.
void Engine::registerAgain(Account &account) {
    updateAccountParams(account, [](LinphoneAccountParams *params) {
        linphone_account_params_set_register_enabled(params, FALSE);
    });
    updateAccountParams(account, [](LinphoneAccountParams *params) {
        linphone_account_params_set_register_enabled(params, TRUE);
    });
    account.pendingSince = std::chrono::steady_clock::now();
}

int Engine::setAccountOption(int accountId, const AccountOption &option) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return TORVI_RESULT_UNKNOWN_ACCOUNT;
    Account &account = it->second;
    const std::string name = accountOptionName(option.key);
    bool reRegister = false;
    switch (option.key) {
    case AccountOptionKey::outboundProxy: {
        // liblinphone sends the REGISTER to the account's server address and
        // the other requests along its routes; the Request-URI of the
        // REGISTER stays the line's domain either way. With a proxy both
        // are the proxy; without, the server address is the domain again.
        LinphoneFactory *factory = linphone_factory_get();
        AddressRef server(linphone_factory_create_address(
            factory,
            option.text.empty() ? ("sip:" + account.domain).c_str() : option.text.c_str()));
        if (!server)
            return TORVI_RESULT_OPTION_REFUSED;
        if (option.text.empty() || option.text.find(";transport=") == std::string::npos) {
            if (account.transport == "tcp")
                linphone_address_set_transport(server.get(), LinphoneTransportTcp);
            else if (account.transport == "tls")
                linphone_address_set_transport(server.get(), LinphoneTransportTls);
            else
                linphone_address_set_transport(server.get(), LinphoneTransportUdp);
        }
        const bool proxied = !option.text.empty();
        int status = 0;
        const bool taken = updateAccountParams(account, [&](LinphoneAccountParams *params) {
            status = linphone_account_params_set_server_address(params, server.get());
            bctbx_list_t *routes = proxied ? bctbx_list_append(nullptr, server.get()) : nullptr;
            if (linphone_account_params_set_routes_addresses(params, routes) != 0)
                status = -1;
            bctbx_list_free(routes);
        });
        if (!taken || status != 0)
            return TORVI_RESULT_OPTION_REFUSED;
        account.outboundProxy = option.text;
        reRegister = true;
        break;
    }
    case AccountOptionKey::authUser: {
        const std::string previous = account.authUser;
        account.authUser = option.text;
        applyAuthUser(account, previous);
        reRegister = true;
        break;
    }
    case AccountOptionKey::expires:
        updateAccountParams(account, [&option](LinphoneAccountParams *params) {
            linphone_account_params_set_expires(params, option.number);
        });
        reRegister = true;
        break;
    case AccountOptionKey::stunServer:
        account.stunServer = option.text;
        applyNatPolicy(accountId, account);
        break;
    case AccountOptionKey::ice:
        account.ice = option.number != 0;
        applyNatPolicy(accountId, account);
        break;
    case AccountOptionKey::turn:
        account.turn = option.number != 0;
        applyNatPolicy(accountId, account);
        break;
    case AccountOptionKey::turnUser:
        account.turnUser = option.text;
        applyNatPolicy(accountId, account);
        break;
    case AccountOptionKey::turnPassword:
        account.turnPassword = option.text;
        applyNatPolicy(accountId, account);
        break;
    case AccountOptionKey::keepAlive:
        account.keepAlive = option.number;
        applyKeepAlive();
        break;
    }
    // Several settings given one after the other make one new registration,
    // at the next tick.
    if (reRegister)
        account.registerAgainWanted = true;
    noteActivity();
    LogSink::get().info("account " + std::to_string(accountId) + ": " + name + " set to \"" +
                        (option.key == AccountOptionKey::turnPassword ? "(hidden)" : option.text) +
                        "\"");
    return TORVI_RESULT_OK;
}

// Taking the network away and giving it back makes liblinphone drop its
// connections, register every line again from the address the machine has
// now, and repair the calls in progress with a re-INVITE (an ICE restart
// where ICE is on).
int Engine::networkChanged() {
    LogSink::get().info("network_changed: registering again and refreshing " +
                        std::to_string(calls_.size()) + " call(s)");
    linphone_core_set_network_reachable(core_, FALSE);
    linphone_core_set_network_reachable(core_, TRUE);
    const auto now = std::chrono::steady_clock::now();
    for (auto &[id, account] : accounts_)
        account.pendingSince = now;
    noteActivity();
    return TORVI_RESULT_OK;
}

int Engine::callQuality(int callId, TorviCallQuality *out) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    TorviCallQuality quality{};
    quality.loss_percent = -1;
    quality.jitter_ms = -1;
    quality.round_trip_ms = -1;
    if (LinphoneCallStats *stats = linphone_call_get_audio_stats(entry->call)) {
        const rtp_stats_t *counts = linphone_call_stats_get_rtp_stats(stats);
        // Our own reports describe the audio we receive; the far end's
        // reports give the round trip.
        if (counts && counts->sent_rtcp_packets > 0) {
            quality.loss_percent =
                std::clamp<double>(linphone_call_stats_get_sender_loss_rate(stats), 0.0, 100.0);
            quality.jitter_ms =
                std::max<double>(linphone_call_stats_get_sender_interarrival_jitter(stats), 0.0) *
                1000.0;
        }
        if (counts && counts->recv_rtcp_packets > 0) {
            const double delay = linphone_call_stats_get_round_trip_delay(stats);
            if (std::isfinite(delay) && delay >= 0)
                quality.round_trip_ms = delay * 1000.0;
        }
        linphone_call_stats_unref(stats);
    }
    if (const LinphoneCallParams *params = linphone_call_get_current_params(entry->call)) {
        if (const LinphonePayloadType *type =
                linphone_call_params_get_used_audio_payload_type(params)) {
            const char *mime = linphone_payload_type_get_mime_type(type);
            // name/clock rate, the clock corrected as in the codec list.
            std::string name = codecId(mime ? mime : "", linphone_payload_type_get_clock_rate(type),
                                       linphone_payload_type_get_channels(type));
            name = name.substr(0, name.rfind('/'));
            if (mime && *mime)
                std::snprintf(quality.codec, sizeof quality.codec, "%s", name.c_str());
        }
    }
    *out = quality;
    return TORVI_RESULT_OK;
}

} // namespace torvi
