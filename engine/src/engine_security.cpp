// Media encryption (SRTP) per account and the trust placed in TLS servers.
//
// An account's srtp setting: TORVI_SRTP_OFF plain RTP only; TORVI_SRTP_OPTIONAL
// SRTP when the other party takes it, plain RTP otherwise; TORVI_SRTP_MANDATORY
// SRTP or no call.
//
// Each call carries its own setting in its parameters (encryption and the
// mandatory flag); the core-wide setting is never touched after start-up.
//
// liblinphone 5.1 offers SRTP only as RTP/SAVP (crypto attributes in an
// RTP/AVP offer are not available), which a phone without SRTP refuses with
// 488. With setting 1 liblinphone offers the call again at once as plain
// RTP/AVP within the same call, so the program sees one call; with setting 2
// the call ends with the 488 (onCallIdUpdated). A call with setting 2 never
// sends a plain packet: its mandatory flag makes mediastreamer drop what it
// has no key for, and a call that comes up without SRTP all the same is
// ended. Incoming calls are answered encrypted when the offer is RTP/SAVP and
// the account allows SRTP; an offer the account cannot take (plain with
// setting 2, RTP/SAVP with setting 0) is refused with 488 before the call is
// reported.
#include "engine.h"

#include "log_sink.h"

#include <belle-sip/belle-sip.h>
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
    return it == accounts_.end() ? TORVI_SRTP_OFF : it->second.srtp;
}

void Engine::applyMediaSecurity(LinphoneCallParams *params, int srtp,
                                LinphoneCall *answering) const {
    // An answer follows the offer: SRTP only when it was offered.
    const bool encrypt = srtp != TORVI_SRTP_OFF && (!answering || offersSrtp(answering));
    linphone_call_params_set_media_encryption(params, encrypt ? LinphoneMediaEncryptionSRTP
                                                              : LinphoneMediaEncryptionNone);
    linphone_call_params_enable_mandatory_media_encryption(params, srtp == TORVI_SRTP_MANDATORY);
}

bool Engine::refuseIncoming(LinphoneCall *call) {
    const int accountId = accountIdFor(call);
    const int srtp = srtpOf(accountId);
    std::string why;
    if (srtp == TORVI_SRTP_MANDATORY && !offersSrtp(call))
        why = "the offer has no SRTP and the account requires it";
    else if (srtp == TORVI_SRTP_OFF && offersSrtp(call))
        why = "the offer is SRTP only and the account does not use SRTP";
    else
        return false;
    LogSink::get().info("incoming call on account " + std::to_string(accountId) +
                        " refused: " + why);
    linphone_call_decline(call, LinphoneReasonNotAcceptable);
    return true;
}

// liblinphone offers a call again without SRTP, under a new Call-ID, when the
// far end refuses its SRTP offer, whatever the call's own parameters say;
// the one switch against it is the core-wide mandatory flag, which would also
// refuse every incoming SRTP offer while it is on. So the core stays as it
// is, and a call that must be encrypted is ended as soon as its plain attempt
// appears. Its audio could not leave in the clear meanwhile: the call keeps
// its mandatory flag, under which mediastreamer drops every packet it has no
// key for.
void Engine::onCallIdUpdated(const char *current) {
    LinphoneCall *call = current ? linphone_core_get_call_by_callid(core_, current) : nullptr;
    auto known = call ? callIds_.find(call) : callIds_.end();
    if (known == callIds_.end())
        return;
    const LinphoneCallParams *own = linphone_call_get_params(call);
    if (own && linphone_call_params_get_media_encryption(own) != LinphoneMediaEncryptionSRTP)
        endUnencrypted(known->second, calls_[known->second], call,
                       "the far end refused SRTP and the account requires it");
}

bool Engine::endUnencrypted(int id, Call &entry, LinphoneCall *call, const std::string &why) {
    const LinphoneCallParams *own = linphone_call_get_params(call);
    if (entry.plainRefused || !own || !linphone_call_params_mandatory_media_encryption_enabled(own))
        return false;
    entry.plainRefused = true;
    entry.localEnd = true;
    LogSink::get().info("call " + std::to_string(id) + ": ending it, " + why);
    // Not from inside liblinphone's handling of the refusal: a moment later.
    runLater([this, id] {
        if (Call *still = findCall(id))
            linphone_call_terminate(still->call);
    });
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

// The same answer before any engine exists, from how the libraries were
// built: liblinphone's SIP stack has TLS compiled in (the check it makes for
// its core looks at nothing else), and a client configuration as the engine
// makes one at start can be made. Nothing is started, opened or kept.
int Engine::tlsBuiltIn() {
    if (!belle_sip_stack_tls_available(nullptr))
        return 0;
    mbedtls_ssl_config ssl;
    mbedtls_ssl_config_init(&ssl);
    const int made = mbedtls_ssl_config_defaults(
        &ssl, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_config_free(&ssl);
    return made == 0 ? 1 : 0;
}

} // namespace torvi
