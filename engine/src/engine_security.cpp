// Media encryption (SRTP) per account and the trust placed in TLS servers.
//
// An account's srtp setting: 0 plain RTP only; 1 SRTP when the other party
// takes it, plain RTP otherwise; 2 SRTP or no call.
//
// liblinphone 5.1 offers SRTP only as RTP/SAVP (crypto attributes in an
// RTP/AVP offer are not available), which a phone without SRTP refuses with
// 488. With setting 1 such a call is offered again at once as plain RTP/AVP
// under the same call id, so the program sees one call; with setting 2 it
// ends with the 488. Incoming calls are answered encrypted when the offer is
// RTP/SAVP and the account allows SRTP; an offer the account cannot take
// (plain with setting 2, RTP/SAVP with setting 0) is refused with 488 before
// the call is reported.
#include "engine.h"

#include "log_sink.h"

#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace torvi {

namespace {

// The system's trust store as Debian ships it (ca-certificates).
constexpr const char *kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char *kSystemFolder = "/etc/ssl/certs";

bool offersSrtp(LinphoneCall *call) {
    const LinphoneCallParams *remote = linphone_call_get_remote_params(call);
    return remote &&
           linphone_call_params_get_media_encryption(remote) == LinphoneMediaEncryptionSRTP;
}

std::string uriText(const LinphoneAddress *address) {
    char *text = linphone_address_as_string_uri_only(address);
    std::string out = text ? text : "";
    bctbx_free(text);
    return out;
}

std::string encryptionName(LinphoneMediaEncryption encryption) {
    switch (encryption) {
    case LinphoneMediaEncryptionNone:
        return "none";
    case LinphoneMediaEncryptionSRTP:
        return "SRTP";
    case LinphoneMediaEncryptionZRTP:
        return "ZRTP";
    case LinphoneMediaEncryptionDTLS:
        return "DTLS-SRTP";
    }
    return "unknown";
}

} // namespace

// How TLS connections to SIP servers are made: TLS 1.2 or newer only, and
// the server's certificate must chain up to one of the trusted certificate
// authorities and name the host that the account was set up with; there is
// no way around either check.
//
// The trusted authorities are those in the file named by SSL_CERT_FILE when
// it is set (the usual way to hand a program another trust store), the
// system's bundle otherwise.
//
// liblinphone has no setting for the oldest protocol version, so the engine
// hands it a TLS client configuration of its own, which all connections
// share. It also holds the trusted certificates itself; liblinphone's own
// root CA setting names nothing, as it would otherwise install a copy per
// connection in the shared configuration and free it with the connection.
struct Engine::TlsConfig {
    mbedtls_ssl_config ssl;
    mbedtls_x509_crt trusted;
    TlsConfig() {
        mbedtls_ssl_config_init(&ssl);
        mbedtls_x509_crt_init(&trusted);
    }
    ~TlsConfig() {
        mbedtls_ssl_config_free(&ssl);
        mbedtls_x509_crt_free(&trusted);
    }
    TlsConfig(const TlsConfig &) = delete;
    TlsConfig &operator=(const TlsConfig &) = delete;
};

void Engine::applySecurityDefaults() {
    namespace fs = std::filesystem;
    auto &log = LogSink::get();
    std::error_code error;
    std::string store;
    const char *override = std::getenv("SSL_CERT_FILE");
    if (override && *override)
        store = override;
    else if (fs::is_regular_file(kSystemBundle, error))
        store = kSystemBundle;
    else
        store = kSystemFolder;

    tls_ = std::make_shared<TlsConfig>();
    const int unreadable = fs::is_directory(store, error)
                               ? mbedtls_x509_crt_parse_path(&tls_->trusted, store.c_str())
                               : mbedtls_x509_crt_parse_file(&tls_->trusted, store.c_str());
    if (unreadable < 0 || tls_->trusted.version == 0)
        log.warning("tls: no certificate authority could be read from " + store +
                    "; no TLS server will be trusted");
    else
        log.info("tls: trusting the certificate authorities in " + store +
                 (unreadable > 0 ? " (" + std::to_string(unreadable) + " unreadable)" : ""));
    if (mbedtls_ssl_config_defaults(&tls_->ssl, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
        // Nothing is handed over: accountAdd refuses TLS without it.
        log.warning("tls: no TLS client configuration; TLS is not available");
        tls_.reset();
        return;
    }
    mbedtls_ssl_conf_min_version(&tls_->ssl, MBEDTLS_SSL_MAJOR_VERSION_3,
                                 MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_authmode(&tls_->ssl, MBEDTLS_SSL_VERIFY_REQUIRED);
    mbedtls_ssl_conf_ca_chain(&tls_->ssl, &tls_->trusted, nullptr);
    linphone_core_set_ssl_config(core_, &tls_->ssl);
    // A path where nothing is (no path at all would mean belle-sip's default
    // folder).
    linphone_core_set_root_ca(core_, (workDir_ + "/no-root-ca").c_str());
    linphone_core_verify_server_certificates(core_, TRUE);
    linphone_core_verify_server_cn(core_, TRUE);
}

int Engine::srtpOf(int accountId) const {
    auto it = accounts_.find(accountId);
    return it == accounts_.end() ? 0 : it->second.srtp;
}

void Engine::applyMediaSecurity(LinphoneCallParams *params, int srtp,
                                LinphoneCall *answering) const {
    // An answer follows the offer: SRTP only when it was offered.
    const bool encrypt = srtp > 0 && (!answering || offersSrtp(answering));
    linphone_call_params_set_media_encryption(params, encrypt ? LinphoneMediaEncryptionSRTP
                                                              : LinphoneMediaEncryptionNone);
    linphone_call_params_enable_mandatory_media_encryption(params, srtp == 2);
}

// liblinphone repeats a refused SRTP offer without SRTP on its own unless
// media encryption is mandatory for the whole core; it looks at the core, not
// at the call, when the refusal comes in. While it is mandatory, though, it
// also refuses every incoming RTP/SAVP offer. So the core is made mandatory
// exactly while an outgoing call that must be encrypted waits for its
// answer; a call with setting 1 refused in that time is repeated by
// retryWithoutSrtp instead.
void Engine::trackMandatorySrtp(LinphoneCall *call, LinphoneCallState state) {
    const bool before = !srtpRequired_.empty();
    switch (state) {
    case LinphoneCallStateOutgoingInit: {
        const LinphoneCallParams *params = linphone_call_get_params(call);
        if (params && linphone_call_params_mandatory_media_encryption_enabled(params))
            srtpRequired_.insert(call);
        break;
    }
    case LinphoneCallStateConnected:
    case LinphoneCallStateStreamsRunning:
    case LinphoneCallStateEnd:
    case LinphoneCallStateError:
    case LinphoneCallStateReleased:
        srtpRequired_.erase(call);
        break;
    default:
        break;
    }
    const bool after = !srtpRequired_.empty();
    if (before != after)
        linphone_core_set_media_encryption_mandatory(core_, after ? TRUE : FALSE);
}

bool Engine::refuseIncoming(LinphoneCall *call) {
    const int accountId = accountIdFor(call);
    const int srtp = srtpOf(accountId);
    std::string why;
    if (srtp == 2 && !offersSrtp(call))
        why = "the offer has no SRTP and the account requires it";
    else if (srtp == 0 && offersSrtp(call))
        why = "the offer is SRTP only and the account does not use SRTP";
    else
        return false;
    LogSink::get().info("incoming call on account " + std::to_string(accountId) +
                        " refused: " + why);
    linphone_call_decline(call, LinphoneReasonNotAcceptable);
    return true;
}

bool Engine::retryWithoutSrtp(int id, LinphoneCall *call) {
    auto found = calls_.find(id);
    if (found == calls_.end())
        return false;
    Call &entry = found->second;
    if (entry.incoming || entry.connected || entry.localEnd || srtpOf(entry.accountId) != 1)
        return false;
    const LinphoneCallParams *own = linphone_call_get_params(call);
    if (!own || linphone_call_params_get_media_encryption(own) != LinphoneMediaEncryptionSRTP)
        return false; // already the plain attempt
    const LinphoneErrorInfo *error = linphone_call_get_error_info(call);
    const int code = error ? linphone_error_info_get_protocol_code(error) : 0;
    const LinphoneReason reason =
        error ? linphone_error_info_get_reason(error) : linphone_call_get_reason(call);
    if (code != 488 && code != 606 && reason != LinphoneReasonNotAcceptable)
        return false;
    const LinphoneAddress *remote = linphone_call_get_remote_address(call);
    if (!remote)
        return false;
    LinphoneAddress *target = linphone_address_clone(remote);

    LinphoneCallParams *params = linphone_core_create_call_params(core_, nullptr);
    linphone_call_params_enable_video(params, FALSE);
    applyMediaSecurity(params, 0);
    linphone_call_params_set_record_file(params, recordFileFor(id).c_str());
    auto account = accounts_.find(entry.accountId);
    if (account != accounts_.end())
        linphone_core_set_default_account(core_, account->second.account);

    // The new attempt takes over the id; the failed one is forgotten.
    Call saved = std::move(entry);
    calls_.erase(found);
    callIds_.erase(call);
    pendingOutgoingId_ = id;
    LinphoneCall *fresh = linphone_core_invite_address_with_params(core_, target, params);
    if (pendingOutgoingId_ == id) {
        pendingOutgoingId_ = -1;
        if (fresh)
            callIdFor(fresh);
    }
    linphone_call_params_unref(params);
    auto again = calls_.find(id);
    if (!fresh || again == calls_.end()) {
        // Nothing could be sent: the first attempt's end stands.
        calls_[id] = std::move(saved);
        callIds_[call] = id;
        linphone_address_unref(target);
        return false;
    }
    again->second.accountId = saved.accountId;
    if (again->second.lastState < 0)
        again->second.lastState = saved.lastState;
    LogSink::get().info("call " + std::to_string(id) + ": SRTP refused (" + std::to_string(code) +
                        "), calling " + uriText(target) + " again with plain RTP");
    linphone_address_unref(target);
    linphone_call_unref(saved.call);
    return true;
}

void Engine::logMediaSecurity(int id, LinphoneCall *call) const {
    const LinphoneCallParams *current = linphone_call_get_current_params(call);
    if (!current)
        return;
    LogSink::get().info("call " + std::to_string(id) + ": media encryption " +
                        encryptionName(linphone_call_params_get_media_encryption(current)));
}

// 1 when accounts may use TLS: the engine has its TLS client configuration
// (tls_) and liblinphone was built with TLS.
int Engine::hasTls() const {
    if (!core_ || !tls_)
        return 0;
    return linphone_core_sip_transport_supported(core_, LinphoneTransportTls) ? 1 : 0;
}

} // namespace torvi
