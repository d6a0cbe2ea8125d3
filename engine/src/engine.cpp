// The engine's life: start-up in named steps, the engine thread's task loop
// with its periodic tick, and shutdown. What the engine does is split by
// subsystem: engine_accounts.cpp, engine_calls.cpp, engine_devices.cpp,
// engine_codecs.cpp, engine_tones.cpp, engine_security.cpp,
// engine_transfer.cpp, engine_conference.cpp and engine_recording.cpp.
#include "engine.h"

#include "engine_support.h"
#include "log_sink.h"

#include <bctoolbox/logging.h>
#include <belle-sip/belle-sip.h>

#include <algorithm>
#include <cstdlib>
#if defined(__linux__)
#include <pthread.h>
#endif
#include <filesystem>

// liblinphone's way to the SIP stack under a core, exported for its own
// tests but not declared in its headers. Weak: a liblinphone without them
// leaves the engine thread on its fixed 20 ms cadence.
extern "C" {
__attribute__((weak)) void *linphone_core_get_sal(const LinphoneCore *core);
__attribute__((weak)) void *sal_get_stack_impl(void *sal);
}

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

// How long the sound server must have been quiet before its devices are read
// again after a change.
constexpr auto kDeviceSettleTime = 150ms;

// The engine thread's cadence: while calls, tones or registrations need the
// core, it is iterated every 20 ms, and reads the SIP sockets then; otherwise
// every 5 seconds (sooner when a subscription's retry is due), with
// belle-sip's main loop reading the sockets and running its timers as they
// come in between: registration refreshes and everything that arrives are
// handled at once. A task, a liblinphone callback or a device change makes the
// next few seconds busy again.
constexpr auto kBusyWait = 20ms;
constexpr auto kIdleWait = 5000ms;
constexpr auto kActivityLinger = 3s;

::belle_sip_main_loop *mainLoopOf(LinphoneCore *core) {
    if (!linphone_core_get_sal || !sal_get_stack_impl)
        return nullptr;
    void *sal = linphone_core_get_sal(core);
    auto *stack = sal ? static_cast<belle_sip_stack_t *>(sal_get_stack_impl(sal)) : nullptr;
    return stack ? belle_sip_stack_get_main_loop(stack) : nullptr;
}

// Runs on the engine thread inside belle-sip's loop: ends the wait.
void quitLoop(void *loop) {
    belle_sip_main_loop_quit(static_cast<::belle_sip_main_loop *>(loop));
}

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
keepalive_period=15000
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

Engine *engineOf(LinphoneCore *core) {
    auto *engine = static_cast<Engine *>(linphone_core_get_user_data(core));
    if (engine)
        engine->noteActivity();
    return engine;
}

void callStateCb(LinphoneCore *core, LinphoneCall *call, LinphoneCallState state,
                 const char *message) {
    engineOf(core)->onCallState(call, state, message);
}

void callIdUpdatedCb(LinphoneCore *core, const char *, const char *current) {
    engineOf(core)->onCallIdUpdated(current);
}

void transferStateCb(LinphoneCore *core, LinphoneCall *call, LinphoneCallState state) {
    engineOf(core)->onTransferState(call, state);
}

void accountStateCb(LinphoneCore *core, LinphoneAccount *account, LinphoneRegistrationState state,
                    const char *) {
    engineOf(core)->onRegistrationState(account, state);
}

void notifyCb(LinphoneCore *core, LinphoneEvent *event, const char *name,
              const LinphoneContent *body) {
    auto *engine = engineOf(core);
    // The body is copied now: the event and its content do not outlive the call.
    const char *text = body ? linphone_content_get_utf8_text(body) : nullptr;
    if (engine && name)
        engine->onNotify(event, name, text ? text : "");
}

// Not activity of its own: it comes with the call's last state.
void callLogUpdatedCb(LinphoneCore *core, LinphoneCallLog *) {
    if (auto *engine = static_cast<Engine *>(linphone_core_get_user_data(core)))
        engine->onCallLogged();
}

void subscriptionStateCb(LinphoneCore *core, LinphoneEvent *event,
                         LinphoneSubscriptionState state) {
    if (auto *engine = engineOf(core))
        engine->onSubscriptionState(event, state);
}

} // namespace

Engine::Engine(int logLevel, const std::string &logPath, int *status) {
#if defined(__linux__)
    // The sound server's role for our streams, so that a desktop set up to
    // lower or pause other sound during calls does so. liblinphone's
    // PulseAudio output opens its streams without properties of their own,
    // on one connection for the whole process that it opens when the core
    // is made; libpulse takes PULSE_PROP_* from the environment for that
    // connection and the server gives its properties to every stream on it.
    // So every stream of ours is "phone", the ring tone's too. Set before
    // the engine thread exists; a role the user set is kept.
    setenv("PULSE_PROP_media.role", "phone", 0);
#endif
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
        if (mainLoop_)
            belle_sip_main_loop_do_later(mainLoop_, quitLoop, mainLoop_);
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
        if (mainLoop_)
            belle_sip_main_loop_do_later(mainLoop_, quitLoop, mainLoop_);
    }
    taskWake_.notify_one();
}

void Engine::wake() {
    post([] {});
}

void Engine::noteActivity() {
    activeUntil_ = std::chrono::steady_clock::now() + kActivityLinger;
    // Called inside belle-sip's loop: the wait ends so that the core is
    // iterated at once. Only this thread changes mainLoop_.
    if (mainLoop_)
        belle_sip_main_loop_quit(mainLoop_);
}

bool Engine::busy(std::chrono::steady_clock::time_point now) const {
    if (now < activeUntil_ || !calls_.empty() || ring_ || sound_ || devicesChangedAt_)
        return true;
    for (const auto &[id, account] : accounts_) {
        if (account.pendingSince)
            return true;
    }
    return false;
}

void Engine::waitForWork() {
    const bool idle = !busy(std::chrono::steady_clock::now());
    std::unique_lock lock(taskMutex_);
    if (stopping_ || !tasks_.empty())
        return;
    ::belle_sip_main_loop *loop = mainLoop_;
    if (!loop || !idle) {
        // Busy: the SIP sockets are read when the core is iterated, 20 ms
        // apart, in the order liblinphone's own steps expect (a transfer
        // that failed is taken back before its last report goes out, say).
        taskWake_.wait_for(lock, kBusyWait, [this] { return stopping_ || !tasks_.empty(); });
        return;
    }
    // A task posted from now on queues its wake-up in the loop, which ends
    // the sleep however early it comes.
    lock.unlock();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kIdleWait);
    if (const auto retry = nextRetry()) {
        const auto due =
            std::chrono::ceil<std::chrono::milliseconds>(*retry - std::chrono::steady_clock::now());
        wait = std::clamp(due, 0ms, wait);
    }
    belle_sip_main_loop_sleep(loop, static_cast<int>(wait.count()));
}

std::optional<std::chrono::steady_clock::time_point> Engine::nextRetry() const {
    std::optional<std::chrono::steady_clock::time_point> next;
    const auto consider = [&next](const auto &at) {
        if (at && (!next || *at < *next))
            next = at;
    };
    for (const auto &[id, account] : accounts_)
        consider(account.voicemailRetryAt);
    for (const auto &[id, watch] : watches_)
        consider(watch.retryAt);
    return next;
}

void Engine::threadMain(int logLevel, std::string logPath, std::promise<int> started) {
    threadId_ = std::this_thread::get_id();
#if defined(__linux__)
    // Named so that a look at the process's threads tells what costs.
    pthread_setname_np(pthread_self(), "torvi-engine");
#endif
    const int status = start(logLevel, logPath);
    started.set_value(status);
    if (status != 0) {
        stop();
        return;
    }
    for (;;) {
        waitForWork();
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(taskMutex_);
            batch.swap(tasks_);
            if (stopping_ && batch.empty())
                break;
        }
        if (!batch.empty())
            noteActivity();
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
    if (!createWorkDir()) {
        log.warning("init: cannot create a private folder");
        return TORVI_INIT_NO_FOLDER;
    }
    writer_ =
        std::make_unique<RecordingWriter>([this](int callId, int code, const std::string &path) {
            onRecordingDone(callId, code, path);
        });
    attachLogging(logLevel);
    if (const int status = createCore(); status != TORVI_RESULT_OK)
        return status;
    configureCore();
    configureTransports();
    const int started = linphone_core_start(core_);
    if (started != 0) {
        log.warning("init: linphone_core_start failed with " + std::to_string(started));
        return TORVI_INIT_NO_START;
    }
    linphone_core_set_zrtp_secrets_file(core_, nullptr);
    loadCodecs();
    findDefaultDevices();
    {
        std::lock_guard lock(taskMutex_);
        mainLoop_ = mainLoopOf(core_);
    }
    if (!mainLoop_)
        log.info("init: SIP stack's main loop not reachable; waking every 20 ms");
    log.info("init: engine running; default capture \"" + defaultInputId_ +
             "\", default playback \"" + defaultOutputId_ + "\"");
    return TORVI_RESULT_OK;
}

// A private folder for whatever liblinphone insists on having on disk,
// and an empty plugin folder: no mediastreamer plugin (the system's
// video plugin among them) is loaded.
bool Engine::createWorkDir() {
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    if (error || !workFolder_.create(temp.string()))
        return false;
    workDir_ = workFolder_.path();
    std::error_code ignored;
    std::filesystem::create_directories(workDir_ + "/plugins", ignored);
    std::filesystem::create_directories(workDir_ + "/sounds", ignored);
    return true;
}

// liblinphone's own log lines go to the engine's log, filtered by level.
void Engine::attachLogging(int logLevel) {
    logCbs_ = linphone_factory_create_logging_service_cbs(linphone_factory_get());
    linphone_logging_service_cbs_set_log_message_written(logCbs_, onLogMessage);
    linphone_logging_service_add_callbacks(linphone_logging_service_get(), logCbs_);
    applyLogLevel(logLevel);
    LogSink::get().info("init: liblinphone " + std::string(linphone_core_get_version()) +
                        ", log level " + std::to_string(logLevel));
}

// The core, kept in the private folder and in memory, with our callbacks.
int Engine::createCore() {
    LinphoneFactory *factory = linphone_factory_get();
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
    linphone_core_cbs_set_call_id_updated(coreCbs_, callIdUpdatedCb);
    linphone_core_cbs_set_notify_received(coreCbs_, notifyCb);
    linphone_core_cbs_set_subscription_state_changed(coreCbs_, subscriptionStateCb);
    linphone_core_cbs_set_call_log_updated(coreCbs_, callLogUpdatedCb);
    linphone_core_add_callbacks(core_, coreCbs_);
    return TORVI_RESULT_OK;
}

// Audio calls only, several at once, DTMF in RTP, no ringing of its own.
void Engine::configureCore() {
    linphone_core_set_user_agent(core_, "Halvora Torvi", linphone_core_get_version());
    linphone_core_set_zrtp_secrets_file(core_, nullptr);
    linphone_core_enable_video_capture(core_, FALSE);
    linphone_core_enable_video_display(core_, FALSE);
    linphone_core_enable_video_preview(core_, FALSE);
    LinphoneVideoActivationPolicy *policy =
        linphone_factory_create_video_activation_policy(linphone_factory_get());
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
    // Each call's encryption is set in its own parameters (engine_security.cpp);
    // the core's stays off for good.
    linphone_core_set_media_encryption(core_, LinphoneMediaEncryptionNone);
    linphone_core_set_media_encryption_mandatory(core_, FALSE);
    linphone_core_enable_friend_list_subscription(core_, FALSE);
    linphone_core_set_audio_port(core_, -1);
    linphone_core_set_sip_transport_timeout(core_, 8000);
    // A registrar's public GRUU as our Contact only works with servers that
    // route GRUUs; the plain contact address works with all of them.
    linphone_core_remove_supported_tag(core_, "gruu");
    applySecurityDefaults();
    configureSessionTimers();
    // ICE may start in a re-INVITE of a call that began without it (the
    // answered calls of a line with STUN, engine_calls.cpp).
    linphone_config_set_int(linphone_core_get_config(core_), "net", "allow_late_ice", 1);
}

// UDP and TCP (and TLS when available) on ports of the system's choosing.
void Engine::configureTransports() {
    LinphoneTransports *transports = linphone_factory_create_transports(linphone_factory_get());
    linphone_transports_set_udp_port(transports, LC_SIP_TRANSPORT_RANDOM);
    linphone_transports_set_tcp_port(transports, LC_SIP_TRANSPORT_RANDOM);
    if (linphone_core_sip_transport_supported(core_, LinphoneTransportTls))
        linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_RANDOM);
    else
        linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_dtls_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_core_set_transports(core_, transports);
    linphone_transports_unref(transports);
}

void Engine::stop() {
    auto &log = LogSink::get();
    {
        std::lock_guard lock(taskMutex_);
        mainLoop_ = nullptr;
    }
    finishRecording();
    ring_.reset();
    sound_.reset();
    soundServer_.reset();
    if (core_)
        endAllSubscriptions();
    if (core_) {
        if (linphone_core_get_global_state(core_) == LinphoneGlobalOn)
            shutDownCore();
        releaseCore();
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
    // The last samples of a recording are copied before the folder goes.
    writer_.reset();
    workFolder_.remove();
    workDir_.clear();
    log.close();
}

// Ends the calls and stops the core, each with a bounded wait.
void Engine::shutDownCore() {
    if (!calls_.empty()) {
        LogSink::get().info("shutdown: ending " + std::to_string(calls_.size()) + " call(s)");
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

// Drops every reference the engine holds, the core's last.
void Engine::releaseCore() {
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

void Engine::tick() {
    if (!core_)
        return;
    linphone_core_iterate(core_);
    dropCallLogs();

    const auto now = std::chrono::steady_clock::now();
    // Devices come and go in bursts (a headset's speaker and microphone):
    // the lists are read again once the burst is over.
    if (soundServer_ && soundServer_->takeChange())
        devicesChangedAt_ = now;
    if (devicesChangedAt_ && now - *devicesChangedAt_ > kDeviceSettleTime) {
        devicesChangedAt_.reset();
        followDevices();
    }
    retrySubscriptions(now);
    endWaitingCalls(now);
    for (auto &[id, account] : accounts_) {
        if (account.registerAgainWanted) {
            account.registerAgainWanted = false;
            registerAgain(account);
        }
        if (account.pendingSince && now - *account.pendingSince > kRegistrationTimeout) {
            account.pendingSince.reset();
            LogSink::get().info("registration: account " + std::to_string(id) +
                                " got no answer from " + account.domain);
            emitRegistration(id, account, TORVI_REGISTRATION_NOT_REGISTERED, 408,
                             "Request Timeout");
        }
    }
    for (auto &[id, call] : calls_) {
        // DTMF digits wait while an earlier sequence is still being sent.
        flushDtmf(call);
        if (call.publicAddressOfferAt && now >= *call.publicAddressOfferAt) {
            call.publicAddressOfferAt.reset();
            if (linphone_call_get_state(call.call) == LinphoneCallStateStreamsRunning) {
                LinphoneCallParams *params = linphone_core_create_call_params(core_, call.call);
                const bool sent = params && linphone_call_update(call.call, params) == 0;
                if (params)
                    linphone_call_params_unref(params);
                LogSink::get().info("call " + std::to_string(id) +
                                    (sent ? ": offering the public address found by STUN"
                                          : ": the public address found by STUN cannot be "
                                            "offered now"));
            }
        }
        // A call given back after a failed transfer, once its dialog is free.
        if (!call.resumeAt || now < *call.resumeAt)
            continue;
        call.resumeAt.reset();
        const LinphoneCallState state = linphone_call_get_state(call.call);
        if (state == LinphoneCallStatePausing)
            call.resumeWanted = true;
        else if (state == LinphoneCallStatePaused && linphone_call_resume(call.call) != 0)
            reportHold(id, call, true, TORVI_RESULT_WRONG_CALL_STATE);
    }
}

} // namespace torvi
