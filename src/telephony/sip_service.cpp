#include "sip_service.h"

#include "app_paths.h"
#include "failure_texts.h"
#include "service_text.h"
#include "sip_ffi.h"
#include "torvi_log.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace {
constexpr int pollIntervalMs = 80;

// The service the engine tells of waiting events: there is one binding.
SipService *eventListener = nullptr;

// On an engine thread: the drain runs on the service's own.
void onEngineEvents(void *service) {
    QMetaObject::invokeMethod(static_cast<SipService *>(service), &SipService::eventsWaiting,
                              Qt::QueuedConnection);
}

void stopListening(SipFfi *ffi, const SipService *service) {
    if (ffi && eventListener == service) {
        ffi->setEventNotify(nullptr, nullptr);
        eventListener = nullptr;
    }
}
} // namespace

SipService::SipService(QObject *parent) : QObject(parent) {
    // The first listener: the run of calls is announced before the others
    // hear of the change.
    connect(this, &SipService::changed, this, &SipService::followCallRun);
}

SipService::~SipService() {
    stopListening(ffi, this);
}

QCoro::Task<bool> SipService::ensureEngine() {
    if (ffi)
        co_return true;
    if (disposed)
        co_return false;
    if (engineStarting) {
        // Another caller is starting the engine: wait for its outcome.
        const bool running = co_await qCoro(this, &SipService::engineStartFinished);
        co_return running;
    }

    engineStarting = true;
    bool running = false;
    try {
        torviLog(QStringLiteral("[Torvi] ensureEngine: loading native library..."));
        SipFfi &binding = SipFfi::instance();
        torviLog(QStringLiteral("[Torvi] ensureEngine: native library loaded OK"));

        // Finding and creating the folder touches the disk: done off the UI thread.
        // A named future: GCC 12 mishandles temporaries inside co_await.
        QFuture<std::optional<QString>> finding = QtConcurrent::run(&SipService::logFilePath);
        const std::optional<QString> logPath = co_await finding;
        torviLog(QStringLiteral("[Torvi] ensureEngine: logPath=%1, calling init(logLevel:4)...")
                     .arg(logPath.value_or(QString())));

        const int code = binding.init(logPath.value_or(QString()));
        torviLog(QStringLiteral("[Torvi] ensureEngine: init returned %1").arg(code));
        if (code != EngineResult::ok) {
            noticeState.lastError = refusal(EngineRequest::start, code);
            torviLog(QStringLiteral("[Torvi] ensureEngine: FAILED — %1").arg(lastError()));
            emit changed();
        } else {
            ffi = &binding;
            try {
                engineVersionText = binding.stackVersion();
            } catch (const SipFfiError &e) {
                // The engine runs all the same; only its version text is unknown.
                torviLog(QStringLiteral("[Torvi] ensureEngine: version unreadable — %1")
                             .arg(QString::fromLocal8Bit(e.what())));
            }
            torviLog(
                QStringLiteral("[Torvi] ensureEngine: engine version=%1").arg(engineVersionText));
            mediaState.ringtonePath = resolveRingtonePath();
            resolveSoundPaths();
            pollTimer = std::make_unique<QTimer>();
            pollTimer->setInterval(pollIntervalMs);
            connect(pollTimer.get(), &QTimer::timeout, this, &SipService::drainEvents);
            // The first tick takes what was queued before the engine was told.
            pollTimer->start();
            pollsOnlyWhenTold = binding.setEventNotify(onEngineEvents, this);
            if (pollsOnlyWhenTold)
                eventListener = this;
            torviLog(QStringLiteral("[Torvi] ensureEngine: engine started, polling active"));
            running = true;
            // The stored choices (or the defaults of a fresh profile) hold
            // from the engine's first call on, whoever started it.
            applyStoredAudioDevices();
            applyStoredCodecs();
        }
    } catch (const std::exception &e) {
        const QString error = QString::fromLocal8Bit(e.what());
        noticeState.lastError = ServiceText::of(TextKey::engineLoadFailed, error);
        torviLog(QStringLiteral("[Torvi] ensureEngine: EXCEPTION — %1").arg(error));
        emit changed();
    }
    engineStarting = false;
    emit engineStartFinished(running);
    co_return running;
}

// Runs on a worker thread, so it uses no state of the service. A folder that exists already is
// fine: mkpath() returns true for it.
std::optional<QString> SipService::logFilePath() {
    const QString folder = AppPaths::appSupportDir();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("sip.log")));
}

std::optional<QString> SipService::resolveRingtonePath() {
    return AppPaths::existingFile(AppPaths::soundDir(), QStringLiteral("ringtone.wav"));
}

void SipService::resolveSoundPaths() {
    const QString folder = AppPaths::soundDir();
    mediaState.callStartSoundPath =
        AppPaths::existingFile(folder, QStringLiteral("call_start.mp3"));
    mediaState.callEndSoundPath = AppPaths::existingFile(folder, QStringLiteral("call_end.mp3"));
}

void SipService::setLanguage(AppLang lang) {
    if (lang == optionState.language)
        return;
    optionState.language = lang;
    for (SipAccount &line : lineState.accounts) {
        if (!line.statusSource.isEmpty())
            line.statusText = line.statusSource.in(lang);
    }
    emit changed();
}

void SipService::clearError() {
    if (!noticeState.lastError.isEmpty())
        noticeState.lastError.clear();
    else if (noticeState.keyringProblem != KeyringProblem::none)
        noticeState.keyringProblem = KeyringProblem::none;
    else if (noticeState.keptPreferences)
        noticeState.keptPreferences.reset();
    else
        return;
    emit changed();
}

void SipService::dispose() {
    if (disposed)
        return;
    disposed = true;
    callLog.close();
    stopListening(ffi, this);
    pollTimer.reset();
    stopTicker();
    cancelAutoAnswer();
    stopRing();
    if (ffi) {
        ffi->recordStop();
        ffi->hangupAll();
        ffi->shutdown();
        ffi = nullptr; // the shutdown was the engine's last call
    }
    disconnect(this, &SipService::changed, nullptr, nullptr);
}
