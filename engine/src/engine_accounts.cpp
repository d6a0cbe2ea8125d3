// Accounts: one liblinphone account per torvi account id, registering with
// digest authentication; its registration states become registration events
// (a server that does not answer in time is reported as 408 by tick()).
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <cstdint>
#include <optional>
#include <string>

namespace torvi {

namespace {

// Opens and closes SIP lines and turns what liblinphone says about their registration into queued
// events. accountAdd builds the addresses, parameters and digest record, then files the account in
// accounts_ under a new id; accountRemove takes it apart again. The two sides meet in the
// account's user data, which carries the id from accountAdd to onRegistrationState. accounts_ is
// used without a lock, so this code has to run on the engine thread.
std::optional<LinphoneTransportType> transportType(const std::string &kind) {
    if (kind == "udp")
        return LinphoneTransportUdp;
    if (kind == "tcp")
        return LinphoneTransportTcp;
    if (kind == "tls")
        return LinphoneTransportTls;
    return std::nullopt;
}

// Only the opening bracket counts, so a host name that resolves to IPv6 gives false.
bool isIpv6Literal(const std::string &domain) {
    return !domain.empty() && domain.front() == '[';
}

// The account's address of record, port-less, with its display name.
LinphoneAddress *identityAddress(const std::string &domain, const std::string &user,
                                 const std::string &displayName) {
    // The result is used unchecked: the caller must already have parsed the same string
    // successfully, as accountAdd does for the server address.
    LinphoneAddress *identity =
        linphone_factory_create_address(linphone_factory_get(), ("sip:" + domain).c_str());
    linphone_address_set_username(identity, user.c_str());
    // domain may carry a port, as in host:5070; that belongs to the server address only.
    linphone_address_set_port(identity, 0);
    if (!displayName.empty())
        linphone_address_set_display_name(identity, displayName.c_str());
    return identity;
}

// A registering account (600 s) without presence publishing.
LinphoneAccount *createAccount(LinphoneCore *core, const LinphoneAddress *server,
                               const LinphoneAddress *identity, const std::string &idKey) {
    LinphoneAccountParams *params = linphone_core_create_account_params(core);
    linphone_account_params_set_idkey(params, idKey.c_str());
    linphone_account_params_set_server_address(params, server);
    linphone_account_params_set_identity_address(params, identity);
    linphone_account_params_set_register_enabled(params, TRUE);
    linphone_account_params_set_publish_enabled(params, FALSE);
    linphone_account_params_set_expires(params, 600);
    // The reference returned here passes to the caller, which has to unref it.
    LinphoneAccount *account = linphone_core_create_account(core, params);
    linphone_account_params_unref(params);
    return account;
}

} // namespace

int Engine::accountAdd(const std::string &domain, const std::string &user,
                       const std::string &password, const std::string &displayName,
                       const std::string &transport, int srtp) {
    // Lower case lets "TLS" match, and the same text is stored in the entry, where targetAddress
    // compares it with "udp" and "tcp".
    const std::string kind = lower(transport.empty() ? "udp" : transport);
    const std::optional<LinphoneTransportType> type = transportType(kind);
    if (!type)
        return TORVI_RESULT_BAD_OPTION;
    if (domain.empty() || user.empty())
        return TORVI_RESULT_BAD_ACCOUNT;
    // A range check, so the TORVI_SRTP_* values must stay ordered from OFF to MANDATORY.
    if (srtp < TORVI_SRTP_OFF || srtp > TORVI_SRTP_MANDATORY)
        return TORVI_RESULT_BAD_OPTION;
    if (*type == LinphoneTransportTls && !hasTls())
        return TORVI_RESULT_NO_TLS;

    LinphoneFactory *factory = linphone_factory_get();
    AddressRef server(linphone_factory_create_address(factory, ("sip:" + domain).c_str()));
    if (!server)
        return TORVI_RESULT_BAD_ACCOUNT;
    linphone_address_set_transport(server.get(), *type);
    AddressRef identity(identityAddress(domain, user, displayName));

    if (isIpv6Literal(domain))
        linphone_core_enable_ipv6(core_, TRUE);

    // The id is only read here and advanced after success, so a refused creation uses none up and
    // the key still matches the id given out below.
    LinphoneAccount *account =
        createAccount(core_, server.get(), identity.get(), lineIdKey(nextAccountId_));
    if (!account)
        return TORVI_RESULT_ACCOUNT_REFUSED;

    // Taken from the parsed identity, so host:5070 gives host. The text belongs to identity, which
    // lives until the end of this method.
    const char *host = linphone_address_get_domain(identity.get());
    LinphoneAuthInfo *auth = linphone_factory_create_auth_info(
        factory, user.c_str(), nullptr, password.c_str(), nullptr, nullptr, host);
    linphone_core_add_auth_info(core_, auth);
    linphone_auth_info_unref(auth);

    const int id = nextAccountId_++;
    // Stored as id + 1 because 0 means no account: id 0 is stored as 1, and onRegistrationState
    // subtracts the 1 again.
    linphone_account_set_user_data(account,
                                   reinterpret_cast<void *>(static_cast<intptr_t>(id) + 1));
    Account entry;
    entry.account = account;
    entry.domain = domain;
    entry.user = user;
    entry.transport = kind;
    entry.srtp = srtp;
    entry.pendingSince = std::chrono::steady_clock::now();
    accounts_[id] = std::move(entry);
    // The user data and the entry must be in place before this call, as a registration state
    // reported during it is looked up through both.
    if (linphone_core_add_account(core_, account) != 0) {
        accounts_.erase(id);
        linphone_account_set_user_data(account, nullptr);
        linphone_account_unref(account);
        return TORVI_RESULT_ACCOUNT_REFUSED;
    }
    LogSink::get().info("account_add: id " + std::to_string(id) + " " + user + "@" + domain +
                        " over " + kind);
    return id;
}

int Engine::accountRemove(int accountId) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return TORVI_RESULT_UNKNOWN_ACCOUNT;
    // Comes first, while the account can still be found in accounts_ and is known to the core.
    endSubscriptions(accountId);
    // Copied out because erase destroys the entry; the reference it held is released at the end.
    LinphoneAccount *account = it->second.account;
    const bool hadKeepAlive = it->second.keepAlive >= 0;
    accounts_.erase(it);
    // The shortest keep-alive period may have been this line's.
    if (hadKeepAlive)
        applyKeepAlive();
    // Its later registration states (the unREGISTER) belong to no account.
    linphone_account_set_user_data(account, nullptr);
    linphone_core_remove_account(core_, account);
    linphone_account_unref(account);
    LogSink::get().info("account_remove: id " + std::to_string(accountId));
    return TORVI_RESULT_OK;
}

// Queues an event only when the state or code changes, so a refresh answered 200 again is silent.
// A different text alone is not reported. Both remembered values start at -1, which lets the first
// result through.
void Engine::emitRegistration(int id, Account &account, int state, int code,
                              const std::string &text) {
    if (account.lastState == state && account.lastCode == code)
        return;
    account.lastState = state;
    account.lastCode = code;
    events().push(TORVI_EVENT_REGISTRATION, id, state, code, 0, text);
}

void Engine::onRegistrationState(LinphoneAccount *account, LinphoneRegistrationState state) {
    const auto tag = reinterpret_cast<intptr_t>(linphone_account_get_user_data(account));
    // Zero means the user data was never set or has been cleared by accountRemove.
    if (tag <= 0)
        return;
    const int id = static_cast<int>(tag - 1);
    auto it = accounts_.find(id);
    if (it == accounts_.end())
        return;
    Account &entry = it->second;
    const LinphoneErrorInfo *error = linphone_account_get_error_info(account);
    int code = error ? linphone_error_info_get_protocol_code(error) : 0;
    const char *phrase = error ? linphone_error_info_get_phrase(error) : nullptr;
    std::string text = phrase ? phrase : "";
    switch (state) {
    case LinphoneRegistrationProgress:
        // A start time already running is kept, so repeated progress reports do not postpone the
        // timeout.
        if (!entry.pendingSince)
            entry.pendingSince = std::chrono::steady_clock::now();
        break;
    case LinphoneRegistrationOk:
        entry.pendingSince.reset();
        emitRegistration(id, entry, TORVI_REGISTRATION_REGISTERED, 200, "OK");
        // Runs on each successful registration, including refreshes for which emitRegistration
        // queues nothing.
        startSubscriptions(id);
        break;
    case LinphoneRegistrationFailed: {
        entry.pendingSince.reset();
        const LinphoneReason reason =
            error ? linphone_error_info_get_reason(error) : LinphoneReasonNone;
        // No answer at all (nothing listening, a transport error) is an
        // unreachable server, whatever liblinphone puts in the code.
        if (code == 0 || reason == LinphoneReasonIOError) {
            // For example, a 503 reported with an I/O error becomes 408, while a 403 with another
            // reason keeps its code and phrase.
            code = 408;
            text = "Request Timeout";
        }
        LogSink::get().info("registration: account " + std::to_string(id) + " failed with " +
                            std::to_string(code) + " " + text);
        emitRegistration(id, entry, TORVI_REGISTRATION_NOT_REGISTERED, code, text);
        break;
    }
    // Other states queue nothing and leave pendingSince as it was.
    default:
        break;
    }
}

} // namespace torvi
