// Call recording. liblinphone can only be given a call's record file before
// the call is set up or accepted, so every call gets a private file in the
// engine's folder then (makeCall, answer). torvi_record_start starts
// liblinphone's recorder, which writes both directions mixed into that file;
// the recording writer copies what it writes into the file that was asked
// for as the call goes. torvi_record_stop (or the end of the call) stops the
// recorder; the writer copies the last samples and closes the file on its
// own thread, so that stopping never waits for the disk.
#include "engine.h"

#include "log_sink.h"

#include <filesystem>

namespace torvi {

namespace {

constexpr std::uint64_t kSourceHeader = 44;

const LinphonePayloadType *payloadOf(LinphoneCall *call) {
    const LinphoneCallParams *params = linphone_call_get_current_params(call);
    return params ? linphone_call_params_get_used_audio_payload_type(params) : nullptr;
}

int sourceRateOf(LinphoneCall *call) {
    const LinphonePayloadType *payload = payloadOf(call);
    if (!payload)
        return 8000;
    // G.722 is announced as 8000 Hz but sampled at 16000.
    if (sameCodecId(linphone_payload_type_get_mime_type(payload), "G722"))
        return 16000;
    return linphone_payload_type_get_clock_rate(payload);
}

// mediastreamer records the stream's channels, and turns opus's announced
// stereo into mono on any stream that records.
int sourceChannelsOf(LinphoneCall *call) {
    const LinphonePayloadType *payload = payloadOf(call);
    if (!payload || sameCodecId(linphone_payload_type_get_mime_type(payload), "opus"))
        return 1;
    return linphone_payload_type_get_channels(payload) == 2 ? 2 : 1;
}

} // namespace

std::string Engine::recordFileFor(int callId) const {
    return workDir_ + "/call-" + std::to_string(callId) + ".wav";
}

int Engine::isRecording() const {
    return recording_ ? 1 : 0;
}

int Engine::recordStart(int callId, const std::string &wavPath) {
    if (recording_)
        return TORVI_RESULT_RECORDING_RUNNING;
    Call *entry = findCall(callId);
    if (!entry || entry->lastState != TORVI_CALL_STATE_CONFIRMED)
        return TORVI_RESULT_CALL_NOT_CONNECTED;
    const LinphoneCallParams *params = linphone_call_get_params(entry->call);
    const char *source = params ? linphone_call_params_get_record_file(params) : nullptr;
    if (!source || !*source)
        return TORVI_RESULT_NO_RECORD_FILE;

    namespace fs = std::filesystem;
    const fs::path path(wavPath);
    std::error_code error;
    if (wavPath.empty() || !path.is_absolute() || !path.has_filename() ||
        fs::is_directory(path, error))
        return TORVI_RESULT_UNUSABLE_PATH;

    RecordingWriter::Source from;
    from.callId = callId;
    from.path = source;
    const auto size = fs::file_size(from.path, error);
    from.offset = error ? kSourceHeader : std::max<std::uintmax_t>(size, kSourceHeader);
    from.rate = sourceRateOf(entry->call);
    from.channels = sourceChannelsOf(entry->call);
    // The file is made (or checked for appending) now, so that a folder that
    // cannot be written to is reported here and not when the call ends.
    if (const int code = writer_->begin(wavPath, from); code != TORVI_RESULT_OK)
        return code;
    recording_ = callId;
    linphone_call_start_recording(entry->call);
    LogSink::get().info("record_start: call " + std::to_string(callId) + " to " + wavPath);
    return TORVI_RESULT_OK;
}

int Engine::recordStop() {
    finishRecording();
    return TORVI_RESULT_OK;
}

// Holding, resuming and any other re-INVITE stop the call's audio stream and
// start a new one once the new offer is agreed. liblinphone carries a running
// recording over to the new stream, but a start that came while no stream ran
// (just after a resume was sent, say) is lost. So each time the call's audio
// runs again the recorder is started once more; on a recorder that already
// runs this changes nothing.
void Engine::onRecordedCallState(int callId, LinphoneCallState state) {
    if (recording_ != callId)
        return;
    if (state != LinphoneCallStateStreamsRunning && state != LinphoneCallStatePaused &&
        state != LinphoneCallStatePausedByRemote)
        return;
    Call *entry = findCall(callId);
    if (!entry)
        return;
    // Nothing recorded yet: the codec agreed now sets the rate.
    writer_->streamRenewed(sourceRateOf(entry->call));
    linphone_call_start_recording(entry->call);
    LogSink::get().info("record_start: call " + std::to_string(callId) +
                        " recorder started again on the renewed audio stream");
}

// The call's private file goes with it, once the writer has what it needs.
void Engine::onCallGone(int callId) {
    if (recording_ == callId)
        finishRecording();
    if (writer_)
        writer_->discardSource(recordFileFor(callId));
}

void Engine::finishRecording() {
    if (!recording_)
        return;
    if (Call *entry = findCall(*recording_))
        linphone_call_stop_recording(entry->call);
    recording_.reset();
    writer_->finish();
}

void Engine::onRecordingDone(int callId, int code, const std::string &path) {
    events().push(TORVI_EVENT_RECORDING, callId,
                  code == 0 ? TORVI_RECORDING_SAVED : TORVI_RECORDING_FAILED, code, 0, path);
    // A disk that refused the samples ends the recording.
    if (code != 0)
        runLater([this, callId] {
            if (recording_ == callId)
                finishRecording();
        });
}

} // namespace torvi
