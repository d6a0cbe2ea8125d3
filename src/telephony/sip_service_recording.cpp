// Recording the call in focus to a WAV file written by the engine.
#include "sip_service_recording.h"
#include "sip_service.h"

#include "failure_texts.h"
#include "recording_name.h"
#include "service_text.h"
#include "sip_ffi.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

bool makeRecordingFolder(const QString &folder) {
    return QDir().mkpath(folder);
}

void SipService::toggleRecording() {
    const ActiveCall *call = activeCall();
    if (call && call->recording)
        stopRecording();
    else
        startRecording();
}

QCoro::Task<> SipService::startRecording() {
    const ActiveCall *focus = activeCall();
    if (!focus || !ffi || focus->recording || !focus->isConfirmed())
        co_return;
    const ActiveCall call = *focus;
    const QPointer<SipService> alive(this);
    QString path;
    try {
        path = co_await buildRecordingPath(call);
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        noticeState.lastError =
            ServiceText::of(TextKey::recordingFolderUnwritable, QString::fromUtf8(e.what()));
        emit changed();
        co_return;
    }
    // The service or the call may have gone while the folder was made.
    if (!alive)
        co_return;
    ActiveCall *live = callById(call.id);
    if (!live || !ffi)
        co_return;
    const int result = ffi->recordStart(call.id, path);
    if (result == EngineResult::ok) {
        live->recording = true;
        live->recordingPath = path;
    } else {
        noticeState.lastError = ServiceText(
            [result, path](AppLang lang) { return describeRecordFailure(result, path, lang); });
    }
    emit changed();
}

void SipService::stopRecording() {
    if (!ffi)
        return;
    ffi->recordStop();
    for (ActiveCall &call : callState.calls)
        call.recording = false;
    emit changed();
}

// A complete file needs no word; a disk that refused the samples has ended
// the recording (the file keeps what it got), and the user learns why.
bool SipService::applyRecording(const SipEvent &event) {
    if (event.recordingOutcome() != RecordingOutcome::recordingFailed)
        return false;
    ActiveCall *call = callById(event.id);
    QString path = event.text;
    if (call) {
        call->recording = false;
        path = call->recordingPath.value_or(path);
    }
    const int code = event.writeError();
    noticeState.lastError =
        ServiceText([code, path](AppLang lang) { return describeRecordFailure(code, path, lang); });
    return true;
}

QString SipService::resolveRecordingDirectory() const {
    if (!optionState.recordDir.isEmpty())
        return optionState.recordDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::toNativeSeparators(
        QDir(documents).filePath(QStringLiteral("Halvora Torvi/Kayıtlar")));
}

QCoro::Task<QString> SipService::buildRecordingPath(ActiveCall call) {
    const QString folder = resolveRecordingDirectory();
    // Creating the folder touches the disk: done off the UI thread. The future
    // is a named local: GCC 12 mishandles captured temporaries inside co_await.
    QFuture<bool> making = QtConcurrent::run(&makeRecordingFolder, folder);
    const bool created = co_await making;
    if (!created)
        throw std::runtime_error(QDir::toNativeSeparators(folder).toStdString());
    const QString name = RecordingName::fileName(call.incoming, call.remote, call.startedAt);
    co_return QDir::toNativeSeparators(QDir(folder).filePath(name));
}
