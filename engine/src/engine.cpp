#include "engine.h"

#include "log_sink.h"
#include "sound_file.h"

#include <bctoolbox/logging.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace torvi {

EventQueue &events() {
    // Bounded: 800 events a second reach the program at most, so 2048 holds
    // more than two seconds of a burst.
    static EventQueue queue(2048);
    return queue;
}

namespace {

using namespace std::chrono_literals;

// A server that has not answered a REGISTER by then is reported unreachable;
// liblinphone itself would wait 32 seconds and keeps trying in the background.
constexpr auto kRegistrationTimeout = 6s;

// Everything liblinphone would otherwise keep in files under the user's home
// stays in memory; nothing of it is written back at shutdown because the
// configuration has no file behind it.
constexpr const char *kConfig = R"([storage]
uri=:memory:
call_logs_db_uri=:memory:
[misc]
zrtp_secrets_db_uri=
enable_basic_to_client_group_chat_room_migration=0
conference_server_enabled=0
[sip]
inc_timeout=86400
use_rfc2833=1
use_info=0
guess_hostname=1
sip_tcp_transport_timeout=8000
[sound]
tone_indications=0
[video]
capture=0
display=0
show_local=0
automatically_initiate=0
automatically_accept=0
[lime]
enabled=0
)";

void onLogMessage(LinphoneLoggingService *, const char *domain, LinphoneLogLevel level,
                  const char *message) {
    char letter = 'I';
    switch (level) {
    case LinphoneLogLevelDebug:
        letter = 'D';
        break;
    case LinphoneLogLevelTrace:
        letter = 'T';
        break;
    case LinphoneLogLevelMessage:
        letter = 'I';
        break;
    case LinphoneLogLevelWarning:
        letter = 'W';
        break;
    case LinphoneLogLevelError:
        letter = 'E';
        break;
    case LinphoneLogLevelFatal:
        letter = 'F';
        break;
    }
    LogSink::get().write(letter, domain ? domain : "linphone", message ? message : "");
}

// The log level of torvi_init: 0 fatal only, 1 errors, 2 warnings, 3
// informative lines without the SIP messages, 4 informative lines with the
// SIP messages, 5 and more everything including debug output.
void applyLogLevel(int level) {
    unsigned fatal = LinphoneLogLevelFatal;
    unsigned mask = fatal;
    if (level >= 1)
        mask |= LinphoneLogLevelError;
    if (level >= 2)
        mask |= LinphoneLogLevelWarning;
    if (level >= 3)
        mask |= LinphoneLogLevelMessage;
    if (level >= 5)
        mask |= LinphoneLogLevelDebug | LinphoneLogLevelTrace;
    linphone_logging_service_set_log_level_mask(linphone_logging_service_get(), mask);
    for (const char *domain :
         {"liblinphone", "mediastreamer", "ortp", "bctbx", "bzrtp", "lime", "belle-sip"}) {
        unsigned domainMask = mask;
        // belle-sip prints every SIP message at the informative level.
        if (level == 3 && std::string(domain) == "belle-sip")
            domainMask &= ~unsigned(LinphoneLogLevelMessage);
        bctbx_set_log_level_mask(domain, static_cast<int>(domainMask));
    }
    bctbx_set_log_level_mask(nullptr, static_cast<int>(mask));
}

void callStateCb(LinphoneCore *core, LinphoneCall *call, LinphoneCallState state,
                 const char *message) {
    static_cast<Engine *>(linphone_core_get_user_data(core))->onCallState(call, state, message);
}

void transferStateCb(LinphoneCore *core, LinphoneCall *call, LinphoneCallState state) {
    static_cast<Engine *>(linphone_core_get_user_data(core))->onTransferState(call, state);
}

void accountStateCb(LinphoneCore *core, LinphoneAccount *account, LinphoneRegistrationState state,
                    const char *) {
    static_cast<Engine *>(linphone_core_get_user_data(core))->onRegistrationState(account, state);
}

// Owns one reference of a liblinphone list of objects.
template <class T, void (*Unref)(T *)> struct ObjectList {
    bctbx_list_t *list;
    explicit ObjectList(bctbx_list_t *l) : list(l) {}
    ~ObjectList() {
        bctbx_list_free_with_data(list, [](void *p) { Unref(static_cast<T *>(p)); });
    }
    ObjectList(const ObjectList &) = delete;
    ObjectList &operator=(const ObjectList &) = delete;
    std::vector<T *> items() const {
        std::vector<T *> out;
        for (auto *it = list; it; it = bctbx_list_next(it))
            out.push_back(static_cast<T *>(bctbx_list_get_data(it)));
        return out;
    }
};
using PayloadList = ObjectList<LinphonePayloadType, linphone_payload_type_unref>;
using DeviceList = ObjectList<LinphoneAudioDevice, linphone_audio_device_unref>;

template <class T, void (*Unref)(T *)> struct Ref {
    T *p;
    explicit Ref(T *object) : p(object) {}
    ~Ref() {
        if (p)
            Unref(p);
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};
using AddressRef = Ref<LinphoneAddress, linphone_address_unref>;
using ParamsRef = Ref<LinphoneCallParams, linphone_call_params_unref>;

std::string lower(std::string text) {
    for (auto &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startsWith(const std::string &text, const std::string &prefix) {
    return lower(text.substr(0, prefix.size())) == prefix;
}

std::string addressText(const LinphoneAddress *address) {
    if (!address)
        return {};
    char *text = linphone_address_as_string(address);
    std::string out = text ? text : "";
    bctbx_free(text);
    return out;
}

// The caller as a name-address: "Display Name" <sip:user@host>, or <sip:...>.
std::string nameAddress(const LinphoneAddress *address) {
    if (!address)
        return {};
    Ref<LinphoneAddress, linphone_address_unref> copy(linphone_address_clone(address));
    const char *display = linphone_address_get_display_name(copy.get());
    std::string name = display ? display : "";
    linphone_address_set_display_name(copy.get(), nullptr);
    char *uri = linphone_address_as_string_uri_only(copy.get());
    std::string out = "<" + std::string(uri ? uri : "") + ">";
    bctbx_free(uri);
    if (!name.empty()) {
        std::string quoted;
        for (char c : name) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        out = "\"" + quoted + "\" " + out;
    }
    return out;
}

bool isIpv6Literal(const std::string &domain) {
    return !domain.empty() && domain.front() == '[';
}

} // namespace

struct Engine::Player {
    Engine *engine = nullptr;
    LinphonePlayer *player = nullptr;
    LinphonePlayerCbs *cbs = nullptr;
    bool loop = false;

    ~Player() {
        if (player) {
            linphone_player_close(player);
            if (cbs)
                linphone_player_remove_callbacks(player, cbs);
            linphone_player_unref(player);
        }
        if (cbs)
            linphone_player_cbs_unref(cbs);
    }
};

Engine::Engine(int logLevel, const std::string &logPath, int *status) {
    std::promise<int> started;
    auto result = started.get_future();
    thread_ = std::thread(&Engine::threadMain, this, logLevel, logPath, std::move(started));
    *status = result.get();
    if (*status != 0 && thread_.joinable())
        thread_.join();
}

Engine::~Engine() {
    {
        std::lock_guard lock(taskMutex_);
        stopping_ = true;
    }
    taskWake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Engine::post(std::function<void()> task) {
    if (std::this_thread::get_id() == threadId_) {
        task();
        return;
    }
    {
        std::lock_guard lock(taskMutex_);
        tasks_.push_back(std::move(task));
    }
    taskWake_.notify_one();
}

void Engine::threadMain(int logLevel, std::string logPath, std::promise<int> started) {
    threadId_ = std::this_thread::get_id();
    const int status = start(logLevel, logPath);
    started.set_value(status);
    if (status != 0) {
        stop();
        return;
    }
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::unique_lock lock(taskMutex_);
            taskWake_.wait_for(lock, 20ms, [this] { return stopping_ || !tasks_.empty(); });
            batch.swap(tasks_);
            if (stopping_ && batch.empty())
                break;
        }
        for (auto &task : batch)
            task();
        tick();
    }
    stop();
}

int Engine::start(int logLevel, const std::string &logPath) {
    auto &log = LogSink::get();
    if (!log.open(logPath)) {
        // The engine runs without a log rather than not at all.
        log.open({});
    }

    // A private folder for whatever liblinphone insists on having on disk,
    // and an empty plugin folder: no mediastreamer plugin (the system's
    // video plugin among them) is loaded.
    std::string base = std::filesystem::temp_directory_path().string() + "/torvi-sip-XXXXXX";
    if (!mkdtemp(base.data())) {
        log.warning("init: cannot create a private folder");
        return TORVI_INIT_NO_FOLDER;
    }
    workDir_ = base;
    std::error_code ignored;
    std::filesystem::create_directories(workDir_ + "/plugins", ignored);
    std::filesystem::create_directories(workDir_ + "/sounds", ignored);

    LinphoneFactory *factory = linphone_factory_get();
    logCbs_ = linphone_factory_create_logging_service_cbs(factory);
    linphone_logging_service_cbs_set_log_message_written(logCbs_, onLogMessage);
    linphone_logging_service_add_callbacks(linphone_logging_service_get(), logCbs_);
    applyLogLevel(logLevel);
    log.info("init: liblinphone " + std::string(linphone_core_get_version()) + ", log level " +
             std::to_string(logLevel));

    // liblinphone appends file names to these folders without a separator.
    const std::string folder = workDir_ + "/";
    linphone_factory_set_config_dir(factory, folder.c_str());
    linphone_factory_set_data_dir(factory, folder.c_str());
    linphone_factory_set_download_dir(factory, folder.c_str());
    linphone_factory_set_msplugins_dir(factory, (folder + "plugins").c_str());

    LinphoneConfig *config = linphone_factory_create_config_from_string(factory, kConfig);
    if (!config)
        return TORVI_INIT_NO_CONFIG;
    core_ = linphone_factory_create_core_with_config_3(factory, config, nullptr);
    linphone_config_unref(config);
    if (!core_)
        return TORVI_INIT_NO_CORE;
    linphone_core_set_user_data(core_, this);

    coreCbs_ = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_call_state_changed(coreCbs_, callStateCb);
    linphone_core_cbs_set_account_registration_state_changed(coreCbs_, accountStateCb);
    linphone_core_cbs_set_transfer_state_changed(coreCbs_, transferStateCb);
    linphone_core_add_callbacks(core_, coreCbs_);

    linphone_core_set_user_agent(core_, "Halvora Torvi", linphone_core_get_version());
    linphone_core_set_zrtp_secrets_file(core_, nullptr);
    linphone_core_enable_video_capture(core_, FALSE);
    linphone_core_enable_video_display(core_, FALSE);
    linphone_core_enable_video_preview(core_, FALSE);
    LinphoneVideoActivationPolicy *policy =
        linphone_factory_create_video_activation_policy(factory);
    linphone_video_activation_policy_set_automatically_accept(policy, FALSE);
    linphone_video_activation_policy_set_automatically_initiate(policy, FALSE);
    linphone_core_set_video_activation_policy(core_, policy);
    linphone_video_activation_policy_unref(policy);
    // Ringing is torvi_ring_start's job; liblinphone's own ring files do not
    // exist on Debian anyway.
    linphone_core_set_ring(core_, nullptr);
    linphone_core_set_ringback(core_, nullptr);
    linphone_core_set_native_ringing_enabled(core_, FALSE);
    // Several calls may be up at once; holding is the program's decision.
    linphone_core_set_media_resource_mode(core_, LinphoneSharedMediaResources);
    linphone_core_set_use_rfc2833_for_dtmf(core_, TRUE);
    linphone_core_set_use_info_for_dtmf(core_, FALSE);
    linphone_core_set_inc_timeout(core_, 86400);
    linphone_core_enable_ipv6(core_, FALSE);
    linphone_core_set_media_encryption(core_, LinphoneMediaEncryptionNone);
    linphone_core_set_media_encryption_mandatory(core_, FALSE);
    linphone_core_enable_friend_list_subscription(core_, FALSE);
    linphone_core_set_audio_port(core_, -1);
    linphone_core_set_sip_transport_timeout(core_, 8000);
    // A registrar's public GRUU as our Contact only works with servers that
    // route GRUUs; the plain contact address works with all of them.
    linphone_core_remove_supported_tag(core_, "gruu");
    applySecurityDefaults();

    LinphoneTransports *transports = linphone_factory_create_transports(factory);
    linphone_transports_set_udp_port(transports, LC_SIP_TRANSPORT_RANDOM);
    linphone_transports_set_tcp_port(transports, LC_SIP_TRANSPORT_RANDOM);
    if (linphone_core_sip_transport_supported(core_, LinphoneTransportTls))
        linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_RANDOM);
    else
        linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_dtls_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_core_set_transports(core_, transports);
    linphone_transports_unref(transports);

    const int started = linphone_core_start(core_);
    if (started != 0) {
        log.warning("init: linphone_core_start failed with " + std::to_string(started));
        return TORVI_INIT_NO_START;
    }
    linphone_core_set_zrtp_secrets_file(core_, nullptr);

    {
        PayloadList payloads(linphone_core_get_audio_payload_types(core_));
        std::vector<std::pair<std::string, bool>> list;
        for (auto *pt : payloads.items())
            list.emplace_back(codecId(linphone_payload_type_get_mime_type(pt),
                                      linphone_payload_type_get_clock_rate(pt),
                                      linphone_payload_type_get_channels(pt)),
                              linphone_payload_type_enabled(pt));
        codecs_ = initialPriorities(list);
    }
    if (const LinphoneAudioDevice *in = linphone_core_get_default_input_audio_device(core_))
        defaultInputId_ = linphone_audio_device_get_id(in);
    if (const LinphoneAudioDevice *out = linphone_core_get_default_output_audio_device(core_))
        defaultOutputId_ = linphone_audio_device_get_id(out);
    refreshDevices();
    log.info("init: engine running; default capture \"" + defaultInputId_ +
             "\", default playback \"" + defaultOutputId_ + "\"");
    return TORVI_RESULT_OK;
}

void Engine::stop() {
    auto &log = LogSink::get();
    finishRecording();
    ring_.reset();
    sound_.reset();
    if (core_) {
        if (linphone_core_get_global_state(core_) == LinphoneGlobalOn) {
            if (!calls_.empty()) {
                log.info("shutdown: ending " + std::to_string(calls_.size()) + " call(s)");
                hangupAll();
                // Let the BYEs and CANCELs go out.
                const auto until = std::chrono::steady_clock::now() + 1s;
                while (!calls_.empty() && std::chrono::steady_clock::now() < until) {
                    linphone_core_iterate(core_);
                    std::this_thread::sleep_for(10ms);
                }
            }
            linphone_core_stop_async(core_);
            const auto until = std::chrono::steady_clock::now() + 2s;
            while (linphone_core_get_global_state(core_) != LinphoneGlobalOff &&
                   std::chrono::steady_clock::now() < until) {
                linphone_core_iterate(core_);
                std::this_thread::sleep_for(10ms);
            }
            if (linphone_core_get_global_state(core_) != LinphoneGlobalOff)
                linphone_core_stop(core_);
        }
        for (auto &[id, call] : calls_) {
            publishState(id, std::nullopt);
            linphone_call_unref(call.call);
        }
        calls_.clear();
        callIds_.clear();
        for (auto &[id, account] : accounts_) {
            linphone_account_set_user_data(account.account, nullptr);
            linphone_account_unref(account.account);
        }
        accounts_.clear();
        for (auto &device : devices_)
            linphone_audio_device_unref(device.device);
        devices_.clear();
        if (coreCbs_)
            linphone_core_remove_callbacks(core_, coreCbs_);
        linphone_core_set_user_data(core_, nullptr);
        linphone_core_unref(core_);
        core_ = nullptr;
    }
    if (coreCbs_) {
        linphone_core_cbs_unref(coreCbs_);
        coreCbs_ = nullptr;
    }
    log.info("shutdown: engine stopped");
    if (logCbs_) {
        linphone_logging_service_remove_callbacks(linphone_logging_service_get(), logCbs_);
        linphone_logging_service_cbs_unref(logCbs_);
        logCbs_ = nullptr;
    }
    if (!workDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(workDir_, ignored);
        workDir_.clear();
    }
    log.close();
}

void Engine::tick() {
    if (!core_)
        return;
    linphone_core_iterate(core_);

    const auto now = std::chrono::steady_clock::now();
    for (auto &[id, account] : accounts_) {
        if (account.pendingSince && now - *account.pendingSince > kRegistrationTimeout) {
            account.pendingSince.reset();
            LogSink::get().info("registration: account " + std::to_string(id) +
                                " got no answer from " + account.domain);
            emitRegistration(id, account, TORVI_REGISTRATION_NOT_REGISTERED, 408,
                             "Request Timeout");
        }
    }
    // DTMF digits wait while an earlier sequence is still being sent.
    for (auto &[id, call] : calls_)
        flushDtmf(call);
}

// ---- accounts ----------------------------------------------------------

int Engine::accountAdd(const std::string &domain, const std::string &user,
                       const std::string &password, const std::string &displayName,
                       const std::string &transport, int srtp) {
    const std::string kind = lower(transport.empty() ? "udp" : transport);
    LinphoneTransportType type;
    if (kind == "udp")
        type = LinphoneTransportUdp;
    else if (kind == "tcp")
        type = LinphoneTransportTcp;
    else if (kind == "tls")
        type = LinphoneTransportTls;
    else
        return TORVI_RESULT_BAD_OPTION;
    if (domain.empty() || user.empty())
        return TORVI_RESULT_BAD_ACCOUNT;
    if (srtp < 0 || srtp > 2)
        return TORVI_RESULT_BAD_OPTION;
    if (type == LinphoneTransportTls && !hasTls())
        return TORVI_RESULT_NO_TLS;
    LogSink::get().addSecret(password);

    LinphoneFactory *factory = linphone_factory_get();
    AddressRef server(linphone_factory_create_address(factory, ("sip:" + domain).c_str()));
    if (!server)
        return TORVI_RESULT_BAD_ACCOUNT;
    linphone_address_set_transport(server.get(), type);
    AddressRef identity(linphone_factory_create_address(factory, ("sip:" + domain).c_str()));
    linphone_address_set_username(identity.get(), user.c_str());
    linphone_address_set_port(identity.get(), 0);
    if (!displayName.empty())
        linphone_address_set_display_name(identity.get(), displayName.c_str());

    if (isIpv6Literal(domain))
        linphone_core_enable_ipv6(core_, TRUE);

    LinphoneAccountParams *params = linphone_core_create_account_params(core_);
    linphone_account_params_set_server_address(params, server.get());
    linphone_account_params_set_identity_address(params, identity.get());
    linphone_account_params_set_register_enabled(params, TRUE);
    linphone_account_params_set_publish_enabled(params, FALSE);
    linphone_account_params_set_expires(params, 600);
    LinphoneAccount *account = linphone_core_create_account(core_, params);
    linphone_account_params_unref(params);
    if (!account)
        return TORVI_RESULT_ACCOUNT_REFUSED;

    const char *host = linphone_address_get_domain(identity.get());
    LinphoneAuthInfo *auth = linphone_factory_create_auth_info(
        factory, user.c_str(), nullptr, password.c_str(), nullptr, nullptr, host);
    linphone_core_add_auth_info(core_, auth);
    linphone_auth_info_unref(auth);

    const int id = nextAccountId_++;
    linphone_account_set_user_data(account,
                                   reinterpret_cast<void *>(static_cast<intptr_t>(id) + 1));
    Account entry;
    entry.account = account;
    entry.domain = domain;
    entry.transport = kind;
    entry.srtp = srtp;
    entry.pendingSince = std::chrono::steady_clock::now();
    accounts_[id] = std::move(entry);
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
    LinphoneAccount *account = it->second.account;
    accounts_.erase(it);
    // Its later registration states (the unREGISTER) belong to no account.
    linphone_account_set_user_data(account, nullptr);
    linphone_core_remove_account(core_, account);
    linphone_account_unref(account);
    LogSink::get().info("account_remove: id " + std::to_string(accountId));
    return TORVI_RESULT_OK;
}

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
        if (!entry.pendingSince)
            entry.pendingSince = std::chrono::steady_clock::now();
        break;
    case LinphoneRegistrationOk:
        entry.pendingSince.reset();
        emitRegistration(id, entry, TORVI_REGISTRATION_REGISTERED, 200, "OK");
        break;
    case LinphoneRegistrationFailed: {
        entry.pendingSince.reset();
        const LinphoneReason reason =
            error ? linphone_error_info_get_reason(error) : LinphoneReasonNone;
        // No answer at all (nothing listening, a transport error) is an
        // unreachable server, whatever liblinphone puts in the code.
        if (code == 0 || reason == LinphoneReasonIOError) {
            code = 408;
            text = "Request Timeout";
        }
        LogSink::get().info("registration: account " + std::to_string(id) + " failed with " +
                            std::to_string(code) + " " + text);
        emitRegistration(id, entry, TORVI_REGISTRATION_NOT_REGISTERED, code, text);
        break;
    }
    default:
        break;
    }
}

// ---- calls -------------------------------------------------------------

Engine::Call *Engine::findCall(int callId) {
    auto it = calls_.find(callId);
    return it == calls_.end() ? nullptr : &it->second;
}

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

int Engine::callIdFor(LinphoneCall *call) {
    auto it = callIds_.find(call);
    if (it != callIds_.end())
        return it->second;
    Call entry;
    entry.call = linphone_call_ref(call);
    int id;
    if (linphone_call_get_dir(call) == LinphoneCallOutgoing && pendingOutgoingId_ >= 0) {
        id = pendingOutgoingId_;
        pendingOutgoingId_ = -1;
    } else {
        id = nextCallId_++;
        entry.incoming = linphone_call_get_dir(call) == LinphoneCallIncoming;
        entry.accountId = accountIdFor(call);
    }
    calls_[id] = std::move(entry);
    callIds_[call] = id;
    return id;
}

std::optional<LinphoneCallState> Engine::callState(int callId) const {
    std::lock_guard lock(stateMutex_);
    auto it = callStates_.find(callId);
    if (it == callStates_.end())
        return std::nullopt;
    return it->second;
}

void Engine::publishState(int callId, std::optional<LinphoneCallState> state) {
    std::lock_guard lock(stateMutex_);
    if (state)
        callStates_[callId] = *state;
    else
        callStates_.erase(callId);
}

void Engine::onCallState(LinphoneCall *call, LinphoneCallState state, const char *message) {
    trackMandatorySrtp(call, state);
    const bool known = callIds_.count(call) != 0;
    if (!known && (state == LinphoneCallStateReleased || state == LinphoneCallStateEnd ||
                   state == LinphoneCallStateError))
        return;
    if (!known && state == LinphoneCallStateIncomingReceived && refuseIncoming(call))
        return;
    const int id = callIdFor(call);
    const bool ended = state == LinphoneCallStateEnd || state == LinphoneCallStateError;
    if (ended && retryWithoutSrtp(id, call))
        return;
    Call &entry = calls_[id];
    if (state == LinphoneCallStateStreamsRunning && entry.lastState != TORVI_CALL_STATE_CONFIRMED)
        logMediaSecurity(id, call);
    publishState(id, ended ? std::nullopt : std::optional(state));

    if (state == LinphoneCallStateIncomingReceived) {
        entry.incoming = true;
        entry.lastState = TORVI_CALL_STATE_INCOMING;
        const std::string from = nameAddress(linphone_call_get_remote_address(call));
        LogSink::get().info("call " + std::to_string(id) + ": incoming from " + from);
        events().push(TORVI_EVENT_INCOMING_CALL, id, TORVI_CALL_STATE_INCOMING, 0, entry.accountId,
                      from);
        return;
    }

    int number = -1;
    int code = 0;
    std::string text;
    switch (state) {
    case LinphoneCallStateOutgoingInit:
    case LinphoneCallStateOutgoingProgress:
        number = TORVI_CALL_STATE_CALLING;
        break;
    case LinphoneCallStateOutgoingRinging:
        number = TORVI_CALL_STATE_EARLY;
        code = 180;
        text = "Ringing";
        break;
    case LinphoneCallStateOutgoingEarlyMedia:
        number = TORVI_CALL_STATE_EARLY;
        code = 183;
        text = "Session Progress";
        break;
    case LinphoneCallStateConnected:
        number = TORVI_CALL_STATE_CONNECTING;
        code = 200;
        text = "OK";
        entry.connected = true;
        break;
    case LinphoneCallStateStreamsRunning:
    case LinphoneCallStatePausing:
    case LinphoneCallStatePaused:
    case LinphoneCallStateResuming:
    case LinphoneCallStateUpdating:
    case LinphoneCallStatePausedByRemote:
    case LinphoneCallStateUpdatedByRemote:
        number = TORVI_CALL_STATE_CONFIRMED;
        code = 200;
        text = "OK";
        entry.connected = true;
        break;
    case LinphoneCallStateEnd:
    case LinphoneCallStateError: {
        number = TORVI_CALL_STATE_DISCONNECTED;
        const LinphoneErrorInfo *error = linphone_call_get_error_info(call);
        code = error ? linphone_error_info_get_protocol_code(error) : 0;
        const char *phrase = error ? linphone_error_info_get_phrase(error) : nullptr;
        text = phrase ? phrase : "";
        if (code == 0 || (code == 200 && !entry.connected)) {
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
        break;
    }
    default:
        break;
    }
    if (number < 0)
        return;
    if (number != entry.lastState) {
        entry.lastState = number;
        if (number == TORVI_CALL_STATE_DISCONNECTED || number == TORVI_CALL_STATE_CONFIRMED)
            LogSink::get().info("call " + std::to_string(id) + ": state " + std::to_string(number) +
                                " code " + std::to_string(code) + " " + text +
                                (message ? std::string(" (") + message + ")" : ""));
        events().push(TORVI_EVENT_CALL_STATE, id, number, code, 0, text);
    }
    onRecordedCallState(id, state);
    if (state == LinphoneCallStatePaused && entry.resumeWanted) {
        entry.resumeWanted = false;
        linphone_call_resume(call);
    }
    if (number == TORVI_CALL_STATE_DISCONNECTED) {
        onCallGone(id);
        callIds_.erase(call);
        linphone_call_unref(entry.call);
        calls_.erase(id);
    }
}

int Engine::makeCall(int accountId, const std::string &target) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return TORVI_RESULT_UNKNOWN_ACCOUNT;
    if (target.empty())
        return TORVI_RESULT_BAD_TARGET;
    const Account &account = it->second;
    LinphoneFactory *factory = linphone_factory_get();
    AddressRef address(nullptr);
    if (startsWith(target, "sip:") || startsWith(target, "sips:")) {
        address.p = linphone_factory_create_address(factory, target.c_str());
    } else if (target.find('@') != std::string::npos) {
        address.p = linphone_factory_create_address(factory, ("sip:" + target).c_str());
    } else {
        // A bare number: the account's own server, reached the way the account is.
        address.p = linphone_factory_create_address(factory, ("sip:" + account.domain).c_str());
        if (address)
            linphone_address_set_username(address.get(), target.c_str());
    }
    if (!address)
        return TORVI_RESULT_BAD_TARGET;
    if (!startsWith(target, "sip") && account.transport != "udp")
        linphone_address_set_transport(address.get(), account.transport == "tcp"
                                                          ? LinphoneTransportTcp
                                                          : LinphoneTransportTls);

    ParamsRef params(linphone_core_create_call_params(core_, nullptr));
    linphone_call_params_enable_video(params.get(), FALSE);
    applyMediaSecurity(params.get(), account.srtp);
    // The call goes out on the chosen account.
    linphone_core_set_default_account(core_, account.account);

    const int id = nextCallId_++;
    linphone_call_params_set_record_file(params.get(), recordFileFor(id).c_str());
    pendingOutgoingId_ = id;
    LinphoneCall *call =
        linphone_core_invite_address_with_params(core_, address.get(), params.get());
    if (pendingOutgoingId_ == id) {
        // No state change was reported while inviting.
        if (!call) {
            pendingOutgoingId_ = -1;
            return TORVI_RESULT_CALL_FAILED;
        }
        callIdFor(call); // takes the promised id
    }
    auto found = calls_.find(id);
    if (found != calls_.end())
        found->second.accountId = accountId;
    LogSink::get().info("make_call: call " + std::to_string(id) + " to " +
                        addressText(address.get()));
    return id;
}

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
    entry->localEnd = true;
    const LinphoneCallState state = linphone_call_get_state(entry->call);
    int result;
    if (state == LinphoneCallStateIncomingReceived || state == LinphoneCallStateIncomingEarlyMedia)
        // A rejected call is answered 603 Decline: the person declined it.
        result = linphone_call_decline(entry->call, LinphoneReasonDeclined);
    else
        result = linphone_call_terminate(entry->call);
    return result == 0 ? TORVI_RESULT_OK : TORVI_RESULT_WRONG_CALL_STATE;
}

int Engine::hangupAll() {
    std::vector<int> ids;
    for (const auto &[id, call] : calls_)
        ids.push_back(id);
    for (int id : ids)
        hangup(id);
    return TORVI_RESULT_OK;
}

int Engine::setMute(int callId, bool on) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    linphone_call_set_microphone_muted(entry->call, on ? TRUE : FALSE);
    return TORVI_RESULT_OK;
}

int Engine::setHold(int callId, bool on) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    const LinphoneCallState state = linphone_call_get_state(entry->call);
    if (on) {
        entry->resumeWanted = false;
        if (state == LinphoneCallStatePaused || state == LinphoneCallStatePausing)
            return TORVI_RESULT_OK;
        return linphone_call_pause(entry->call) == 0 ? TORVI_RESULT_OK
                                                     : TORVI_RESULT_WRONG_CALL_STATE;
    }
    if (state == LinphoneCallStateStreamsRunning || state == LinphoneCallStateResuming)
        return TORVI_RESULT_OK;
    if (state == LinphoneCallStatePausing) {
        // The re-INVITE of the hold is still out; resume when it completes.
        entry->resumeWanted = true;
        return TORVI_RESULT_OK;
    }
    return linphone_call_resume(entry->call) == 0 ? TORVI_RESULT_OK : TORVI_RESULT_WRONG_CALL_STATE;
}

int Engine::sendDtmf(int callId, const std::string &digits) {
    Call *entry = findCall(callId);
    if (!entry)
        return TORVI_RESULT_UNKNOWN_CALL;
    std::string clean;
    for (char c : digits) {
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
    entry->pendingDtmf += clean;
    flushDtmf(*entry);
    return TORVI_RESULT_OK;
}

void Engine::flushDtmf(Call &call) {
    const auto now = std::chrono::steady_clock::now();
    if (call.pendingDtmf.empty() || now < call.dtmfBusyUntil)
        return;
    if (linphone_call_send_dtmfs(call.call, call.pendingDtmf.c_str()) == 0) {
        call.dtmfBusyUntil = now + std::chrono::milliseconds(200 * call.pendingDtmf.size() + 50);
        call.pendingDtmf.clear();
    } else {
        call.dtmfBusyUntil = now + 100ms;
    }
}

// ---- devices -----------------------------------------------------------

void Engine::refreshDevices() {
    // Re-reading the sound cards replaces the objects that running calls use.
    if (calls_.empty())
        linphone_core_reload_sound_devices(core_);
    for (auto &device : devices_)
        linphone_audio_device_unref(device.device);
    devices_.clear();

    DeviceList list(linphone_core_get_extended_audio_devices(core_));
    std::map<std::string, int> seen;
    std::map<std::string, int> names;
    for (auto *device : list.items()) {
        Device entry;
        const LinphoneAudioDeviceCapabilities caps = linphone_audio_device_get_capabilities(device);
        entry.input = caps & LinphoneAudioDeviceCapabilityRecord;
        entry.output = caps & LinphoneAudioDeviceCapabilityPlay;
        const char *id = linphone_audio_device_get_id(device);
        const char *driver = linphone_audio_device_get_driver_name(device);
        const char *name = linphone_audio_device_get_device_name(device);
        // Two devices may share an id (PulseAudio builds it from the
        // description): the how-manieth of that id makes the key unique and,
        // as the order is the sound system's, stable.
        std::string key = std::string(driver ? driver : "") + "|" + (id ? id : "") + "|" +
                          std::to_string(int(caps));
        key += "#" + std::to_string(seen[key]++);
        entry.key = key;
        entry.name = name && *name ? name : (id ? id : "");
        const int sameName = names[entry.name]++;
        if (sameName > 0)
            entry.name += " (" + std::to_string(sameName + 1) + ")";
        entry.device = linphone_audio_device_ref(device);
        if (std::find(deviceKeys_.begin(), deviceKeys_.end(), key) == deviceKeys_.end())
            deviceKeys_.push_back(key);
        devices_.push_back(std::move(entry));
    }
}

std::vector<TorviAudioDevice> Engine::audioDevices(bool ringOnly) {
    refreshDevices();
    std::vector<TorviAudioDevice> out;
    for (const auto &device : devices_) {
        if (ringOnly && !device.output)
            continue;
        TorviAudioDevice record{};
        record.index = static_cast<int>(
            std::find(deviceKeys_.begin(), deviceKeys_.end(), device.key) - deviceKeys_.begin());
        record.inputCount = device.input ? 1 : 0;
        record.outputCount = device.output ? 1 : 0;
        copyText(record.name, sizeof record.name, device.name);
        out.push_back(record);
    }
    std::sort(out.begin(), out.end(), [](const TorviAudioDevice &a, const TorviAudioDevice &b) {
        return a.index < b.index;
    });
    if (ringOnly) {
        // The ring-device choice offers the system default from this list
        // (the capture and playback choices add their own).
        TorviAudioDevice system{};
        system.index = -1;
        system.outputCount = 1;
        copyText(system.name, sizeof system.name, "Default");
        out.insert(out.begin(), system);
    }
    return out;
}

LinphoneAudioDevice *Engine::deviceAt(int index, bool wantInput) const {
    if (index < 0 || index >= static_cast<int>(deviceKeys_.size()))
        return nullptr;
    for (const auto &device : devices_) {
        if (device.key == deviceKeys_[static_cast<std::size_t>(index)])
            return (wantInput ? device.input : device.output) ? device.device : nullptr;
    }
    return nullptr;
}

int Engine::setAudioDevices(int capture, int playback) {
    if (devices_.empty())
        refreshDevices();
    LinphoneAudioDevice *in = nullptr;
    LinphoneAudioDevice *out = nullptr;
    if (capture >= 0 && !(in = deviceAt(capture, true)))
        return TORVI_RESULT_UNKNOWN_DEVICE;
    if (playback >= 0 && !(out = deviceAt(playback, false)))
        return TORVI_RESULT_UNKNOWN_PLAYBACK;
    // The system default: what the sound server reported as its default when
    // the engine started, else the first device of its kind.
    if (!in)
        in = deviceById(defaultInputId_, true);
    if (!out)
        out = deviceById(defaultOutputId_, false);
    if (!in || !out)
        return TORVI_RESULT_NO_DEFAULT_DEVICE;
    linphone_core_set_default_input_audio_device(core_, in);
    linphone_core_set_default_output_audio_device(core_, out);
    for (const auto &[id, call] : calls_) {
        linphone_call_set_input_audio_device(call.call, in);
        linphone_call_set_output_audio_device(call.call, out);
    }
    captureIndex_ = capture < 0 ? -1 : capture;
    playbackIndex_ = playback < 0 ? -1 : playback;
    return TORVI_RESULT_OK;
}

LinphoneAudioDevice *Engine::deviceById(const std::string &id, bool wantInput) const {
    LinphoneAudioDevice *first = nullptr;
    for (const auto &device : devices_) {
        if (!(wantInput ? device.input : device.output))
            continue;
        if (!first)
            first = device.device;
        if (linphone_audio_device_get_id(device.device) == id)
            return device.device;
    }
    return first;
}

std::string Engine::playbackCardFor(int index) const {
    LinphoneAudioDevice *device = deviceAt(index, false);
    if (!device)
        device = deviceById(defaultOutputId_, false);
    return device ? linphone_audio_device_get_id(device) : std::string();
}

int Engine::setRingDevice(int ring) {
    if (devices_.empty())
        refreshDevices();
    if (ring >= 0 && !deviceAt(ring, false))
        return TORVI_RESULT_UNKNOWN_DEVICE;
    ringIndex_ = ring < 0 ? -1 : ring;
    return TORVI_RESULT_OK;
}

void Engine::currentAudioDevices(int *capture, int *playback) const {
    if (capture)
        *capture = captureIndex_;
    if (playback)
        *playback = playbackIndex_;
}

int Engine::hasTls() const {
    // tls_: the engine's own TLS client configuration (engine_security.cpp).
    if (!core_ || !tls_)
        return 0;
    return linphone_core_sip_transport_supported(core_, LinphoneTransportTls) ? 1 : 0;
}

// ---- codecs ------------------------------------------------------------

std::vector<CodecEntry> Engine::codecs() const {
    std::vector<CodecEntry> out;
    for (std::size_t i : offerOrder(codecs_))
        out.push_back(codecs_[i]);
    return out;
}

int Engine::setCodecPriority(const std::string &id, int priority) {
    auto it = std::find_if(codecs_.begin(), codecs_.end(),
                           [&](const CodecEntry &entry) { return sameCodecId(entry.id, id); });
    if (it == codecs_.end())
        return TORVI_RESULT_UNKNOWN_CODEC;
    it->priority = std::clamp(priority, 0, 1000000);
    applyCodecs();
    return TORVI_RESULT_OK;
}

void Engine::applyCodecs() {
    PayloadList payloads(linphone_core_get_audio_payload_types(core_));
    std::vector<LinphonePayloadType *> items = payloads.items();
    const auto order = offerOrder(codecs_);
    bctbx_list_t *ordered = nullptr;
    for (std::size_t index : order) {
        for (auto *pt : items) {
            if (codecId(linphone_payload_type_get_mime_type(pt),
                        linphone_payload_type_get_clock_rate(pt),
                        linphone_payload_type_get_channels(pt)) == codecs_[index].id) {
                linphone_payload_type_enable(pt, codecs_[index].priority > 0);
                ordered = bctbx_list_append(ordered, pt);
                break;
            }
        }
    }
    linphone_core_set_audio_payload_types(core_, ordered);
    bctbx_list_free(ordered);
}

// ---- tones -------------------------------------------------------------

void Engine::onPlayerEof(LinphonePlayer *player) {
    LinphonePlayerCbs *cbs = linphone_player_get_current_callbacks(player);
    auto *owner = cbs ? static_cast<Player *>(linphone_player_cbs_get_user_data(cbs)) : nullptr;
    if (!owner)
        return;
    Engine *engine = owner->engine;
    engine->post([engine, owner] {
        if (engine->ring_.get() == owner) {
            linphone_player_seek(owner->player, 0);
            linphone_player_start(owner->player);
        } else if (engine->sound_.get() == owner) {
            engine->sound_.reset();
        }
    });
}

std::string Engine::playableCopy(const std::string &path) {
    auto known = convertedSounds_.find(path);
    if (known != convertedSounds_.end())
        return known->second;
    const std::string target = workDir_ + "/sounds/" + std::to_string(convertedCount_++) + ".wav";
    const std::string error = convertToPcmWav(path, target);
    if (!error.empty()) {
        LogSink::get().warning("sound: cannot read " + path + ": " + error);
        return {};
    }
    convertedSounds_[path] = target;
    return target;
}

bool Engine::startPlayer(std::unique_ptr<Player> &slot, const std::string &file, bool loop,
                         const std::string &cardId) {
    auto player = std::make_unique<Player>();
    player->engine = this;
    player->loop = loop;
    player->player = linphone_core_create_local_player(
        core_, cardId.empty() ? nullptr : cardId.c_str(), nullptr, nullptr);
    if (!player->player)
        return false;
    player->cbs = linphone_factory_create_player_cbs(linphone_factory_get());
    linphone_player_cbs_set_user_data(player->cbs, player.get());
    linphone_player_cbs_set_eof_reached(player->cbs, onPlayerEof);
    linphone_player_add_callbacks(player->player, player->cbs);
    if (linphone_player_open(player->player, file.c_str()) != 0 ||
        linphone_player_start(player->player) != 0)
        return false;
    slot = std::move(player);
    return true;
}

int Engine::ringStart(const std::string &wavPath) {
    ring_.reset();
    const std::string file = playableCopy(wavPath);
    if (file.empty())
        return TORVI_RESULT_UNREADABLE_FILE;
    return startPlayer(ring_, file, true, playbackCardFor(ringIndex_)) ? TORVI_RESULT_OK
                                                                       : TORVI_RESULT_CANNOT_PLAY;
}

void Engine::ringStop() {
    ring_.reset();
}

int Engine::playSound(const std::string &path) {
    sound_.reset();
    const std::string file = playableCopy(path);
    if (file.empty())
        return TORVI_RESULT_UNREADABLE_FILE;
    return startPlayer(sound_, file, false, playbackCardFor(playbackIndex_))
               ? TORVI_RESULT_OK
               : TORVI_RESULT_CANNOT_PLAY;
}

void Engine::playSoundStop() {
    sound_.reset();
}

} // namespace torvi
