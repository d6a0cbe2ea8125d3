#pragma once

#include "active_call.h"
#include "audio_device.h"
#include "burst_coalescer.h"
#include "call_log.h"
#include "call_log_entry.h"
#include "codec.h"
#include "contact.h"
#include "contacts_import.h"
#include "engine_codes.h"
#include "l10n.h"
#include "line_status.h"
#include "password_vault.h"
#include "preferences.h"
#include "service_calls.h"
#include "service_history.h"
#include "service_lines.h"
#include "service_media.h"
#include "service_notices.h"
#include "service_options.h"
#include "service_text.h"
#include "service_turn_away.h"
#include "sip_account.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class SipFfi;
struct SipEvent;

// The one telephony service. It owns the lines, the calls in progress, the
// options, the device and codec lists and the engine binding; screens read
// its state and call one operation per user action. After every change that
// a screen should see, it emits `changed` once.
//
// Everything runs on the UI thread. The engine runs on threads of its own and
// reaches the service only through the queue that pollTimer drains. An engine
// that tells when events wait has the timer run only while there are some,
// so that a phone waiting for calls does not wake every 80 ms.
class SipService : public QObject {
    Q_OBJECT
    // What the screens read; every property follows the one `changed` signal.
    Q_PROPERTY(bool registered READ registered NOTIFY changed)
    Q_PROPERTY(int registeredCount READ registeredCount NOTIFY changed)
    Q_PROPERTY(int accountCount READ accountCount NOTIFY changed)
    Q_PROPERTY(bool allLinesActive READ allLinesActive NOTIFY changed)
    Q_PROPERTY(bool canSwitchAccount READ canSwitchAccount NOTIFY changed)
    Q_PROPERTY(int callCount READ callCount NOTIFY changed)
    Q_PROPERTY(bool hasActiveCall READ hasActiveCall NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(int missedCount READ missedCount NOTIFY changed)
    Q_PROPERTY(QString engineVersion READ engineVersion NOTIFY changed)

public:
    explicit SipService(QObject *parent = nullptr);
    ~SipService() override;

    // --- engine lifecycle --------------------------------------------------
    // Starts the engine on first need; true when it runs. Callers that arrive
    // while a start is under way share its outcome.
    QCoro::Task<bool> ensureEngine();
    // Closes what the error banner shows: the last error, else the keyring
    // problem.
    Q_INVOKABLE void clearError();
    // Closes the stores, stops timers and sounds, ends every call and shuts
    // the engine down. Listeners are dropped; the service is not used again.
    void dispose();

    // The language of the service's texts: the UI language, which the
    // screens hand over (provideQmlSingletons) and keep current. A change
    // rewrites the error and the lines' status texts already shown, and
    // notifies.
    AppLang language() const { return optionState.language; }
    void setLanguage(AppLang lang);

    static std::optional<QString> logFilePath();
    static std::optional<QString> resolveRingtonePath();
    void resolveSoundPaths();

    // --- stored lines and options ------------------------------------------
    // Reads the lines, their passwords and the options, then registers the lines.
    QCoro::Task<> loadAccounts();
    // Adds the line or replaces the one with the same uid, in place.
    QCoro::Task<> upsertAccount(SipAccount account);
    QCoro::Task<> deleteAccount(QString uid);
    static SipAccount newAccountTemplate();
    // True when the store took them.
    bool saveOptions();
    // The plain options: each sets, stores all options and notifies.
    void setAutoAnswer(bool on);
    void setAutoAnswerDelay(int seconds);
    void setAutoRecord(bool on);
    // An empty folder is the default folder.
    void setRecordDir(const QString &dir);
    // Whether the window stays above the others, as stored for the next start.
    bool storedAlwaysOnTop() const {
        return preferences.flag(QStringLiteral("alwaysOnTop")) == true;
    }
    // Stores it; the window itself is the screen's.
    void storeAlwaysOnTop(bool on) { preferences.setFlag(QStringLiteral("alwaysOnTop"), on); }
    void saveAccounts();
    void saveSelection();
    std::optional<SipAccount> migrateLegacyAccount();
    // Shows what keeps the vault from the passwords, once per run.
    void noteKeyringProblem();
    // The keyring may have been unlocked: asks the vault again, without a
    // prompt, and when it opens stores the passwords held in memory, reads
    // those left unread, closes the keyring notice and registers the lines
    // that waited. Nothing when no line waits for the vault.
    QCoro::Task<> reopenVault();

    // --- lines -------------------------------------------------------------
    SipAccount *accountByNativeId(int nativeId);
    SipAccount *accountByUid(const QString &uid);
    // The selected line, else the first line, else none.
    SipAccount *activeAccount();
    const SipAccount *activeAccount() const;
    bool registered() const;
    int registeredCount() const;
    // True when all lines are active or no call is in progress.
    bool canSwitchAccount() const;
    // Whether lines may use TLS: the running engine's answer. Before the
    // engine starts, the engine library is loaded (not started) and asked
    // once, and its answer kept; false when it cannot be loaded.
    bool tlsAvailable();
    QCoro::Task<> selectAccount(QString uid);
    // selectAccount for QML, which cannot await a task: starts it and
    // returns; the outcome arrives through `changed` (sip_service_qml.cpp).
    Q_INVOKABLE void chooseLine(const QString &uid);
    QCoro::Task<> setAllLinesActive(bool on);
    // Brings the engine's set of lines in step with the selection and the
    // all-lines option, one line after the other.
    QCoro::Task<> applyRegistrationMode();
    QCoro::Task<> registerAccount(QString uid);
    void unregisterAccount(SipAccount &line);
    // Hands the line's network settings that are set to the engine.
    void applyNetworkOptions(const SipAccount &line);

    // --- calls -------------------------------------------------------------
    // Dials now when the line that places calls (the selected one) is
    // registered, else keeps the target until it is or until the user
    // selects a registered line or drops the target.
    void queueDial(const QString &target);
    void dropPendingDial();
    // A number for the dial field that is not dialled: the user decides.
    // Replaces a target waiting for a line.
    void offerNumber(const QString &number);
    // The number offered last, once: the dial field takes it.
    std::optional<QString> takeOfferedNumber() {
        return std::exchange(callState.offeredNumber, {});
    }
    Q_INVOKABLE void makeCall(const QString &target);
    // Dials the line's voicemail (the server's address for it, else the
    // number the user set); nothing when neither is known. An empty uid: the
    // line that places calls.
    Q_INVOKABLE void callVoicemail(const QString &uid = {});
    // Picks up the call ringing at a watched colleague's number: dials the
    // line's pick-up code followed by the number. Nothing without a code.
    Q_INVOKABLE void pickUp(const QString &number);
    LineStatus lineStatusOf(const QString &number) const;
    // A negative id answers the call in focus.
    Q_INVOKABLE void answer(int callId = -1);
    Q_INVOKABLE void hangup(int callId);
    Q_INVOKABLE void toggleHold();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void sendDtmf(const QString &digits);
    Q_INVOKABLE void transferCall(const QString &target);
    // Hands the given call over to the party of the call in focus.
    Q_INVOKABLE void attendedTransfer(int callId);
    // Joins the first two connected calls.
    Q_INVOKABLE void mergeCalls();
    Q_INVOKABLE void switchToCall(int callId);
    ActiveCall *callById(int id);
    const ActiveCall *callById(int id) const;
    // The call in focus: the one with activeCallId, else the first call.
    ActiveCall *activeCall();
    const ActiveCall *activeCall() const;
    QList<ActiveCall> otherCalls() const;
    QList<ActiveCall> heldCalls() const;
    // A ringing incoming call other than the stored focus.
    std::optional<ActiveCall> waitingCall() const;
    bool canConference() const;
    // Whether any call in progress is connected.
    bool hasConfirmedCall() const;
    void holdOthers(int keepId);

    // The phone-book name for a number, or the number itself.
    QString displayName(const QString &number) const;
    // What the call is drawn as: the phone-book name or caller id, or the
    // words for an unknown number in the service's language.
    QString labelForCall(const ActiveCall &call) const;

    void startRing();
    void stopRing();
    void startTicker();
    void stopTicker();
    // The sounds of a run of calls; the service plays them itself when the
    // first call of a run appears and when the last one is gone.
    void playCallStartSound();
    void playCallEndSound();

    // --- recording ---------------------------------------------------------
    Q_INVOKABLE void toggleRecording();
    QCoro::Task<> startRecording();
    void stopRecording();
    // recordDir, or Documents/Halvora Torvi/Kayıtlar. Creates nothing.
    QString resolveRecordingDirectory() const;
    // Creates the folder; throws std::runtime_error when it cannot.
    QCoro::Task<QString> buildRecordingPath(ActiveCall call);

    // --- audio devices and codecs ------------------------------------------
    QCoro::Task<> refreshAudioDevices();
    QCoro::Task<> setAudioDevices(std::optional<int> capture, std::optional<int> playback,
                                  std::optional<int> ring);
    QList<AudioDevice> microphones() const;
    QList<AudioDevice> speakers() const;
    void applyStoredAudioDevices();
    const QString &captureIdentity() const { return mediaState.captureIdentity; }
    const QString &playbackIdentity() const { return mediaState.playbackIdentity; }
    const QString &ringIdentity() const { return mediaState.ringIdentity; }
    QCoro::Task<> refreshCodecs();
    QCoro::Task<> applyCodecOrder(QList<Codec> order);
    QCoro::Task<> toggleCodec(Codec codec, bool enabled);
    QCoro::Task<> resetCodecs();
    void applyStoredCodecs();
    void saveCodecPreferences(const QList<Codec> &order);
    // Engine priorities for codecs in order of preference: 250 for the first
    // enabled one, one less for each next enabled one but never below 1, 0
    // for a disabled one.
    static QList<int> prioritiesFor(const QList<bool> &enabled);

    // --- event dispatch ----------------------------------------------------
    // One poll tick: takes up to 64 engine events, applies them in order and
    // emits `changed` once when any of them changed something.
    void drainEvents();
    // The engine queued an event into an empty queue: the poll runs again.
    void eventsWaiting();
    // Applies one event; true when it changed the service's state.
    bool apply(const SipEvent &event);

    // --- the network and the call's health (sip_service_network.cpp) -------
    // The way onto the network may have changed (the computer woke, another
    // connection, a VPN). A burst of these is one change: the engine is told
    // once the burst has been quiet for 2 s, and the lines it had show
    // registering until it reports them again.
    void noteNetworkChange();
    // Takes the engine's figures for every connected call, at nowMs of a
    // steady clock (the ticker's), and sends the notice of a call whose
    // connection stayed poor.
    void pollCallQuality(qint64 nowMs);

    // --- history and phone book --------------------------------------------
    // Opens the database, then loads the phone book and the history.
    QCoro::Task<> openHistory();
    QCoro::Task<> refreshHistory(std::optional<QString> query = std::nullopt);
    void markHistorySeen();
    QCoro::Task<> deleteHistoryEntry(qint64 id);
    QCoro::Task<> clearHistory();
    // Writes the row of a finished call; failures are swallowed.
    QCoro::Task<> recordHistory(ActiveCall call, int code);
    QCoro::Task<> refreshContacts(std::optional<QString> query = std::nullopt);
    QCoro::Task<> upsertContact(Contact contact);
    QCoro::Task<> deleteContact(qint64 id);
    // Merges a CSV text into the phone book, matching entries by normalised
    // number, off the UI thread; importProgress() follows it.
    QCoro::Task<ContactsImport> importContactsCsv(QString text);
    // While an import runs: the share of its entries written so far, 0 to 1.
    const std::optional<double> &importProgress() const { return historyState.importProgress; }
    QString exportContactsCsv() const;

    // --- state readers -------------------------------------------------------
    bool ringing() const { return callState.ringing; }
    const std::optional<QString> &ringtonePath() const { return mediaState.ringtonePath; }
    const std::optional<QString> &pendingDial() const { return callState.pendingDial; }
    const std::optional<QString> &offeredNumber() const { return callState.offeredNumber; }
    const QList<SipAccount> &accounts() const { return lineState.accounts; }
    const std::optional<QString> &selectedUid() const { return lineState.selectedUid; }
    bool allLinesActive() const { return lineState.allLinesActive; }
    bool autoAnswer() const { return optionState.autoAnswer; }
    // Do not disturb, on all lines (empty uid) or on one: its incoming calls
    // are answered busy, or with doNotDisturbForwards sent to the line's
    // forwarding target; neither rings.
    Q_INVOKABLE bool doNotDisturbOn(const QString &uid = {}) const;
    bool doNotDisturbAnywhere() const;
    Q_INVOKABLE void setDoNotDisturb(const QString &uid, bool on);
    bool doNotDisturbForwards() const { return turnAwayState.doNotDisturbForwards; }
    Q_INVOKABLE void setDoNotDisturbForwards(bool on);
    // The line answers calls at once when its server asks for it (intercom,
    // paging); off unless set.
    Q_INVOKABLE bool intercomAnswerOn(const QString &uid) const;
    Q_INVOKABLE void setIntercomAnswer(const QString &uid, bool on);
    // The line's forwarding; setForwarding checks the targets first and
    // gives what is wrong (nothing stored then), or the store's refusal.
    LineForwarding forwardingOf(const QString &uid) const;
    std::optional<ServiceText> setForwarding(const QString &uid, LineForwarding forwarding);
    // The same for a line as it is being stored (it may not be listed yet).
    std::optional<ServiceText> setForwarding(const SipAccount &line, LineForwarding forwarding);
    int autoAnswerDelay() const { return optionState.autoAnswerDelay; }
    bool autoRecord() const { return optionState.autoRecord; }
    const QString &recordDir() const { return optionState.recordDir; }
    int captureDevice() const { return mediaState.captureDevice; }
    int playbackDevice() const { return mediaState.playbackDevice; }
    int ringDevice() const { return mediaState.ringDevice; }
    const QList<AudioDevice> &audioDevices() const { return mediaState.audioDevices; }
    const QList<AudioDevice> &ringDevices() const { return mediaState.ringDevices; }
    const QList<ActiveCall> &calls() const { return callState.calls; }
    const std::optional<int> &activeCallId() const { return callState.activeCallId; }
    const QList<CallLogEntry> &history() const { return historyState.history; }
    int missedCount() const { return historyState.missedCount; }
    qint64 missedSeenAt() const { return historyState.missedSeenAt; }
    const QList<Contact> &contacts() const { return historyState.contacts; }
    const QHash<QString, QString> &contactNames() const { return historyState.contactNames; }
    const QString &engineVersion() const { return engineVersionText; }
    // The last error in the current language.
    QString lastError() const { return noticeState.lastError.in(optionState.language); }
    KeyringProblem keyringProblem() const { return noticeState.keyringProblem; }
    // The copy of a preference file that could not be read, until the user
    // closes the notice.
    const std::optional<QString> &keptPreferences() const { return noticeState.keptPreferences; }
    const QList<Codec> &codecs() const { return mediaState.codecs; }
    const std::optional<QString> &callStartSoundPath() const {
        return mediaState.callStartSoundPath;
    }
    const std::optional<QString> &callEndSoundPath() const { return mediaState.callEndSoundPath; }
    int accountCount() const { return int(lineState.accounts.size()); }
    int callCount() const { return int(callState.calls.size()); }
    bool hasActiveCall() const { return !callState.calls.isEmpty(); }

signals:
    void changed();
    // Emitted when a start of the engine finished, for callers that waited on it.
    void engineStartFinished(bool running);
    // Something the user asked for is done (a transfer): a short message in
    // the current language.
    void confirmed(const QString &text);
    // importProgress() changed; `changed` is not emitted for it.
    void importProgressChanged();
    // An incoming call was added; its record (callById) is in place. Once
    // per call, as the poll applies the engine's report, before that poll's
    // change notification.
    void callArrived(int id);
    // A call ended: its history row is on its way, its record is gone and
    // the focus has moved. Once per call, as for callArrived.
    void callEnded(int id);
    // A run of calls: from the change notification in which the service
    // first has a call, whatever its direction, to the one in which it has
    // none left; a second call that comes and goes during a run does not
    // start another. `id` is the call in focus when the run starts. Both
    // are emitted while `changed` is delivered, before other listeners hear
    // it; the start and the end sound play just before them.
    void firstCallStarted(int id);
    void lastCallEnded();
    // A short notice the user did not ask for (a poor connection), in the
    // current language.
    void notice(const QString &text);

private:
    // Tests put the service into a state directly (tests/support).
    friend struct ServiceAccess;

    // --- stores, engine and timers ----------------------------------------
    Preferences preferences;
    PasswordVault secrets{preferences};
    SipFfi *ffi = nullptr; // set only once the engine runs
    std::unique_ptr<QTimer> pollTimer;
    bool pollsOnlyWhenTold = false; // the engine tells when events wait
    std::unique_ptr<QTimer> tickTimer;
    QPointer<QTimer> autoAnswerTimer; // the most recently armed one
    CallLogRepository callLog;
    bool engineStarting = false;
    bool disposed = false;
    // The engine library's answer on TLS, asked before the engine started.
    std::optional<bool> tlsBeforeStart;
    QString engineVersionText; // the running engine's, once read

    // The selection and the eight options from the store.
    void readOptions();
    // saveOptions, and when the store refuses the change, the banner says
    // so; false then, and the caller puts the option back as stored.
    bool storeOptions();
    // Places the waiting target, after the current batch of events, once the
    // selected line can place it.
    void releasePendingDial();
    void bookWillChange();

    // What the service knows, by concern, changed only by its operations and
    // events. Most fields have a public reader of the same name.
    ServiceLines lineState;
    ServiceCalls callState;
    ServiceMedia mediaState;
    ServiceHistory historyState;
    ServiceOptions optionState;
    ServiceNotices noticeState;
    ServiceTurnAway turnAwayState;

    // Do not disturb and forwarding (sip_service_turn_away.cpp).
    void readTurnAway();
    bool storeTurnAway();
    // Before an incoming call is listed: true when it was turned away.
    bool turnAwayIncoming(const SipEvent &event, const SipAccount *line, const ActiveCall &call);
    void armNoAnswerForward(int callId, const SipAccount &line);
    bool applyTurnedAwayEnd(const SipEvent &event);
    // A call that asks to be answered at once (intercom): kept until its
    // incoming-call event, which answers it when the line takes such calls
    // and the request came through the line's server.
    bool applyAnswerAsked(const SipEvent &event);
    void answerWhenAsked(int callId, const SipAccount &line);

    // After `seconds`, or by default the auto-answer delay.
    void armAutoAnswer(int callId, std::optional<int> seconds = std::nullopt);
    void cancelAutoAnswer();
    // At every change notification: starts or ends the run of calls.
    void followCallRun();
    bool applyRegistration(const SipEvent &event);
    bool applyCallState(const SipEvent &event);
    bool applyIncomingCall(const SipEvent &event);
    bool applyTransfer(const SipEvent &event);
    bool applyHold(const SipEvent &event);
    bool applyReferredCall(const SipEvent &event);
    bool applyRecording(const SipEvent &event);
    bool applyDevices(const SipEvent &event);
    bool applyVoicemail(const SipEvent &event);
    bool applyLineStatus(const SipEvent &event);
    void applyNetworkChange();
    BurstCoalescer *networkBursts = nullptr; // made at the first change
    void placeCall(SipAccount &line, const QString &target, bool cleanLayout = true);
    void syncWatches();
    // Indexes of the chosen devices found again by name in the lists; true
    // when one changed (the engine is told).
    bool followChosenDevices();

    void watchKeyringWhileWaiting();
    QCoro::Task<> reopenVaultOnce();
};
