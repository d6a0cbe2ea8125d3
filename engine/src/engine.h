// The engine: one liblinphone core owned by one thread of its own. The C
// exports hand their work to that thread (run()) and wait for the result;
// liblinphone's callbacks run on it too and only record state and queue
// events.
#pragma once

#include "account_option.h"
#include "codec_table.h"
#include "event_bodies.h"
#include "event_queue.h"
#include "recording_writer.h"
#include "sound_server.h"
#include "work_folder.h"

#include <linphone/core.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// belle-sip's main loop, under liblinphone's core.
struct belle_sip_main_loop;

namespace torvi {

EventQueue &events();

class Engine {
public:
    // Starts the thread and the core. On failure *status holds a non-zero
    // code and the engine must be destroyed.
    Engine(int logLevel, const std::string &logPath, int *status);
    ~Engine();

    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Runs f on the engine thread and returns its result.
    template <class F> auto run(F f) -> decltype(f()) {
        using R = decltype(f());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
        auto result = task->get_future();
        post([task] { (*task)(); });
        return result.get();
    }

    // Runs f on the engine thread without waiting for it.
    void runLater(std::function<void()> f) { post(std::move(f)); }

    // The state liblinphone last reported for a call, readable from any
    // thread; nullopt when the engine has no such call.
    std::optional<LinphoneCallState> callState(int callId) const;

    // Engine-thread operations (called through run() or runLater()).
    int accountAdd(const std::string &domain, const std::string &user, const std::string &password,
                   const std::string &displayName, const std::string &transport, int srtp);
    int accountRemove(int accountId);
    int makeCall(int accountId, const std::string &target);
    int answer(int callId);
    int hangup(int callId);
    int hangupAll();
    // Turning away an incoming call not yet answered (engine_redirect.cpp):
    // "486 Busy Here", or "302 Moved Temporarily" with the target as Contact.
    int rejectBusy(int callId);
    int redirect(int callId, const std::string &target);
    int setMute(int callId, bool on);
    int setHold(int callId, bool on);
    int sendDtmf(int callId, const std::string &digits);
    // The other party of a call: its address without the display name, and
    // the display name as it was sent (may be empty). false: no such call.
    bool callRemote(int callId, std::string &address, std::string &displayName) const;
    int ringStart(const std::string &wavPath);
    void ringStop();
    int playSound(const std::string &path);
    void playSoundStop();
    std::vector<TorviAudioDevice> audioDevices(bool ringOnly);
    int setAudioDevices(int capture, int playback);
    int setRingDevice(int ring);
    void currentAudioDevices(int *capture, int *playback) const;
    // The stable identity of the device that has (or had) this index; empty
    // for an index never given out.
    std::string identityAt(int index) const;
    int hasTls() const;
    // hasTls's answer for an engine not yet created (engine_security.cpp).
    static int tlsBuiltIn();
    std::vector<CodecEntry> codecs() const;
    int setCodecPriority(const std::string &codecId, int priority);
    int transfer(int callId, const std::string &target);
    int transferReplace(int callId, int otherCallId);
    int conference(int callId, int otherCallId);
    // Watching a colleague's line (engine_subscriptions.cpp).
    int watchLine(int accountId, const std::string &target);
    int unwatchLine(int watchId);
    int recordStart(int callId, const std::string &wavPath);
    int recordStop();
    int isRecording() const;
    // A line's network settings, the network's changes and a call's figures
    // (engine_network.cpp). option has passed parseAccountOption.
    bool knowsAccount(int accountId) const { return accounts_.count(accountId) != 0; }
    int setAccountOption(int accountId, const AccountOption &option);
    int networkChanged();
    int callQuality(int callId, TorviCallQuality *out);

    // liblinphone callbacks (engine thread).
    // Something happened that liblinphone will want to follow up soon: the
    // next few seconds are not idle.
    void noteActivity();
    void onCallState(LinphoneCall *call, LinphoneCallState state, const char *message);
    void onRegistrationState(LinphoneAccount *account, LinphoneRegistrationState state);
    static void onPlayerEof(LinphonePlayer *player);
    void onNotify(LinphoneEvent *event, const std::string &name, const std::string &body);
    void onSubscriptionState(LinphoneEvent *event, LinphoneSubscriptionState state);
    // true when an unsolicited request's packet came from the line's server.
    bool fromLineServer(int accountId, LinphoneEvent *event) const;
    // liblinphone wrote a call into its history (engine_calls.cpp).
    void onCallLogged();
    // The key that finds a line's proxy configuration (subscriptions go
    // through the line's server).
    static std::string lineIdKey(int accountId);

    // Media encryption and TLS trust (engine_security.cpp).
    void applySecurityDefaults();
    int srtpOf(int accountId) const;
    // answering: the incoming call that the parameters answer.
    void applyMediaSecurity(LinphoneCallParams *params, int srtp,
                            LinphoneCall *answering = nullptr) const;
    // true when an incoming call was declined for lack of SRTP.
    bool refuseIncoming(LinphoneCall *call);
    // A call went out again under a new Call-ID (current).
    void onCallIdUpdated(const char *current);
    void logMediaSecurity(int id, LinphoneCall *call) const;
    void onTransferState(LinphoneCall *call, LinphoneCallState state);

private:
    struct Account {
        LinphoneAccount *account = nullptr; // one reference held
        std::string domain;
        std::string transport;
        int srtp = TORVI_SRTP_OFF;
        int lastState = -1;
        int lastCode = -1;
        std::optional<std::chrono::steady_clock::time_point> pendingSince;
        LinphoneEvent *voicemail = nullptr; // message-summary, one reference held
        std::optional<std::chrono::steady_clock::time_point> voicemailRetryAt;
        std::string user; // the address's user part, the name to authenticate with by default
        // Set by torvi_account_set_option (engine_network.cpp).
        std::string outboundProxy;
        std::string authUser;
        std::string stunServer;
        bool ice = false;
        bool turn = false;
        std::string turnUser;
        std::string turnPassword;
        std::string turnAuthUser, turnAuthHost; // the TURN authentication record added
        int keepAlive = -1;                     // seconds; -1: the line leaves it to the others
        bool registerAgainWanted = false;       // a setting changed what the REGISTER carries
    };
    // A watched colleague's line.
    struct Watch {
        int accountId = -1;
        std::string target;
        LinphoneEvent *subscription = nullptr; // one reference held
        DialogTracker tracker;
        int reported = -1; // the activity last reported
        std::string reportedCaller;
        std::optional<std::chrono::steady_clock::time_point> retryAt;
    };
    struct SubscriptionOwner {
        int accountId = -1;
        int watchId = -1; // -1: the line's voicemail
    };
    struct Call {
        LinphoneCall *call = nullptr; // one reference held
        int accountId = -1;
        int lastState = -1;
        bool incoming = false;
        bool connected = false;
        bool localEnd = false;
        std::string pendingDtmf;
        // liblinphone sends one sequence at a time, a digit every 200 ms.
        std::chrono::steady_clock::time_point dtmfBusyUntil{};
        bool resumeWanted = false; // resume once the pause has completed
        // An answered call of a line with STUN and no ICE offers its public
        // address in a re-INVITE at this time (engine_calls.cpp).
        std::optional<std::chrono::steady_clock::time_point> publicAddressOfferAt;
        bool holdWanted = false;       // hold once the update under way is over
        bool held = false;             // as last reported (TORVI_EVENT_HOLD)
        int replacesCall = -1;         // attended transfer: the call the new one replaces
        bool transferAccepted = false; // the other party took the last REFER
        bool plainRefused = false;     // ended here: SRTP required, only plain RTP possible
        int referredBy = -1;           // the call whose other party asked for this one (REFER)
        bool referrerWasHeld = false;  // ... and whether that call was on hold already
        // A failed transfer gives this call back at this time: the report of
        // the failure (NOTIFY) has to be answered before a re-INVITE can go.
        std::optional<std::chrono::steady_clock::time_point> resumeAt;
        // Until then a report on a transfer asked of us (NOTIFY) may still
        // wait for its answer on this call, and ending the call waits.
        std::chrono::steady_clock::time_point reportUnansweredUntil{};
        // When this call, ended here while a report waited, is ended.
        std::optional<std::chrono::steady_clock::time_point> endAt;
    };
    // The one recorder: liblinphone writes each call's audio (both directions
    // mixed) to the call's private file; the part from start to stop is
    // appended to the file that was asked for.
    struct Device {
        std::string key; // what makes the index stable
        LinphoneAudioDevice *device = nullptr;
        std::string name;
        bool input = false;
        bool output = false;
    };
    struct Player;

    // What becomes of a liblinphone call state (engine_calls.cpp).
    enum class CallStateAction {
        None,
        MarkConnected, // the call has been answered
        ExplainEnd,    // the call ended: find its status and reason phrase
    };
    struct CallStateMapping {
        LinphoneCallState from;
        int state; // TORVI_CALL_STATE_*
        int code;
        const char *text;
        CallStateAction action;
    };
    static const CallStateMapping kCallStates[];
    // nullptr for a state that is not reported.
    static const CallStateMapping *callStateMapping(LinphoneCallState state);

    void post(std::function<void()> task);
    // The engine thread's wait. While nothing needs it often (no call, no
    // tone, no registration under way, nothing done for a while) it waits in
    // belle-sip's own main loop, which reads the SIP sockets and runs the
    // SIP timers as they come, and iterates the core only now and then;
    // wake() ends the wait early, from any thread.
    void waitForWork();
    void wake();
    bool busy(std::chrono::steady_clock::time_point now) const;
    // The earliest retry of a subscription that waits; none when none waits.
    std::optional<std::chrono::steady_clock::time_point> nextRetry() const;
    void threadMain(int logLevel, std::string logPath, std::promise<int> started);
    // Start-up, in this order; start() returns 0 or a TORVI_INIT_* code.
    int start(int logLevel, const std::string &logPath);
    bool createWorkDir();
    void attachLogging(int logLevel);
    int createCore();
    void configureCore();
    void configureTransports();
    // Network settings (engine_network.cpp).
    void configureSessionTimers();
    // The one keep-alive period of the SIP stack: the shortest that a line
    // asks for, the default when none does.
    void applyKeepAlive();
    void applyNatPolicy(int accountId, Account &account);
    void applyAuthUser(Account &account, const std::string &previous);
    // The host of the line's address, its authentication records' domain.
    std::string lineHost(const Account &account) const;
    void registerAgain(Account &account);
    // Hands changed parameters to the line; false when liblinphone refused them.
    bool updateAccountParams(Account &account,
                             const std::function<void(LinphoneAccountParams *)> &change);
    void loadCodecs();
    void findDefaultDevices();
    // Shutdown: ends the calls, stops the core and lets go of everything.
    void stop();
    void shutDownCore();
    void releaseCore();
    void tick();
    void reportIncoming(int id, Call &entry, LinphoneCall *call);
    static void explainEnd(const Call &entry, LinphoneCall *call, int &code, std::string &text);
    // Carries out a hold or resume that waited for the call to settle, and
    // reports a change of the call's hold.
    void followHold(int id, Call &entry, LinphoneCallState state);
    void reportHold(int id, Call &entry, bool held, int code);
    // The other party of a call asked us to call somebody else (REFER): the
    // new call goes out on the call's line (engine_transfer.cpp).
    void placeReferredCall(int id, const Call &entry, LinphoneCall *call);
    // A call placed because the other party of one of ours transferred us:
    // reported, and on the line of the call it replaces.
    void adoptReferredCall(int id, Call &entry, LinphoneCall *call);
    // liblinphone reports the progress of a transfer asked of us on the call
    // that asked for it; that call is not ended before the report could be
    // answered.
    void noteTransferReport(Call &referrer);
    // Ends the calls whose end waited for a report's answer.
    void endWaitingCalls(std::chrono::steady_clock::time_point now);
    // true when a call that must be encrypted would carry plain RTP and is
    // being ended for it (engine_security.cpp).
    bool endUnencrypted(int id, Call &entry, LinphoneCall *call, const std::string &why);
    void reportCallState(int id, Call &entry, int state, int code, const std::string &text,
                         const char *message);
    void forgetCall(int id, LinphoneCall *call);
    // Empties liblinphone's call history once a call has been written to it.
    void dropCallLogs();
    void emitRegistration(int id, Account &account, int state, int code, const std::string &text);
    int callIdFor(LinphoneCall *call);
    int accountIdFor(LinphoneCall *call) const;
    Call *findCall(int callId);
    void flushDtmf(Call &call);
    LinphoneAddress *targetAddress(const Account &account, const std::string &target) const;
    // Subscriptions (engine_subscriptions.cpp).
    LinphoneEvent *subscribe(int accountId, const LinphoneAddress *resource, const char *event,
                             const char *accept);
    void endSubscription(LinphoneEvent *&subscription);
    void startVoicemail(int accountId);
    void startWatch(int watchId);
    void startSubscriptions(int accountId);
    void endSubscriptions(int accountId);
    void endAllSubscriptions();
    void reportWatch(int watchId, Watch &watch);
    void retrySubscriptions(std::chrono::steady_clock::time_point now);
    void refreshDevices(bool evenDuringCalls = false);
    // A device came or went (engine_devices.cpp).
    void followDevices();
    void useDevices(LinphoneAudioDevice *in, LinphoneAudioDevice *out);
    void moveCallStreams();
    std::set<uint32_t> ownPlaybackStreams() const;
    std::string serverName(const std::string &key, bool wantInput) const;
    LinphoneAudioDevice *systemDevice(bool wantInput) const;
    std::string keyOf(const LinphoneAudioDevice *device) const;
    bool present(const std::string &key) const;
    LinphoneAudioDevice *deviceAt(int index, bool wantInput) const;
    void applyCodecs();
    std::string playableCopy(const std::string &path);
    std::string recordFileFor(int callId) const;
    void finishRecording();
    // A recording's file is complete, or the disk refused it (writer thread).
    void onRecordingDone(int callId, int code, const std::string &path);
    // A call is about to be forgotten (its disconnected state was reported).
    void onCallGone(int callId);
    // A call's state changed; a recording of it follows its audio stream.
    void onRecordedCallState(int callId, LinphoneCallState state);
    bool startPlayer(std::unique_ptr<Player> &player, const std::string &file, bool loop,
                     const std::string &cardId);

    // Cross-thread task queue.
    std::mutex taskMutex_;
    std::condition_variable taskWake_;
    std::vector<std::function<void()>> tasks_;
    bool stopping_ = false;
    // belle-sip's main loop under the core; null where it cannot be reached,
    // and then the thread wakes every 20 ms. Guarded by taskMutex_.
    ::belle_sip_main_loop *mainLoop_ = nullptr;
    std::chrono::steady_clock::time_point activeUntil_{};
    std::thread thread_;
    std::thread::id threadId_;

    // Engine-thread state.
    LinphoneCore *core_ = nullptr;
    LinphoneCoreCbs *coreCbs_ = nullptr;
    LinphoneLoggingServiceCbs *logCbs_ = nullptr;
    WorkFolder workFolder_;
    std::string workDir_; // its path
    std::map<int, Account> accounts_;
    std::map<int, Call> calls_;
    std::map<int, Watch> watches_;
    std::map<LinphoneEvent *, SubscriptionOwner> subscriptions_; // ours, while they live
    int nextWatchId_ = 0;
    std::unordered_map<LinphoneCall *, int> callIds_;
    // Copy of each call's state for the exports' checks (leaf lock).
    mutable std::mutex stateMutex_;
    std::map<int, LinphoneCallState> callStates_;
    void publishState(int callId, std::optional<LinphoneCallState> state);
    int nextAccountId_ = 0;
    int nextCallId_ = 0;
    int pendingOutgoingId_ = -1;
    // liblinphone has written a call into its history since the last tick.
    bool callLogged_ = false;
    // Outgoing calls that must be encrypted and have no answer yet.
    // The TLS client configuration shared by all connections; outlives the core.
    struct TlsConfig;
    std::shared_ptr<TlsConfig> tls_;
    std::unique_ptr<SoundServer> soundServer_; // watched for devices that come and go
    std::optional<std::chrono::steady_clock::time_point> devicesChangedAt_;
    std::vector<Device> devices_;         // present devices
    std::vector<std::string> deviceKeys_; // index -> key, never shrinks
    int captureIndex_ = -1, playbackIndex_ = -1, ringIndex_ = -1;
    // The sound server's defaults as liblinphone found them at start.
    std::string defaultInputId_, defaultOutputId_;
    // The sound server's default devices now (keys), and the devices that
    // calls and the ring tone use.
    std::string defaultInputKey_, defaultOutputKey_;
    std::string usedInputKey_, usedOutputKey_;
    std::string ringCardKey_, ringFile_;
    LinphoneAudioDevice *deviceById(const std::string &id, bool wantInput) const;
    std::string playbackCardFor(int index) const;
    std::vector<CodecEntry> codecs_;
    std::unique_ptr<Player> ring_;
    std::set<uint32_t> ringStreams_; // the sound server's streams of the ring tone
    std::unique_ptr<Player> sound_;
    std::map<std::string, std::string> convertedSounds_;
    int convertedCount_ = 0;
    // The call being recorded, and what copies its audio to the file.
    std::optional<int> recording_;
    std::unique_ptr<RecordingWriter> writer_;
};

} // namespace torvi
