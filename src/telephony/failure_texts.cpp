/*
 * Turns numeric results from the engine and SIP codes into texts in the chosen language. For a
 * refused request, a specific text is looked up by request and code together, with a general text
 * for the request as the fallback, and the number is then filled in. Ended calls and refused
 * recordings have their own functions, because their codes follow different schemes.
 */
#include "failure_texts.h"

#include "engine_codes.h"

#include <optional>

namespace {

// The text for a refusal without a known meaning.
TextKey plainRefusal(EngineRequest request) {
    // Every request is listed and there is no default, so a compiler can warn when a new one is
    // added without a text. audioDevices leaves the switch and takes the final return, which also
    // gives the function a result for every value.
    switch (request) {
    case EngineRequest::start:
        return TextKey::engineStartFailed;
    case EngineRequest::addAccount:
        return TextKey::accountAddFailed;
    case EngineRequest::call:
        return TextKey::callStartFailed;
    case EngineRequest::transfer:
        return TextKey::transferFailed;
    case EngineRequest::handOver:
        return TextKey::handOverFailed;
    case EngineRequest::conference:
        return TextKey::conferenceFailed;
    case EngineRequest::audioDevices:
        break;
    }
    return TextKey::audioDeviceFailed;
}

// The text that says what `code` means for the request, if it means anything.
// One value means different things to different requests (torvi_sip.h).
std::optional<TextKey> explainedRefusal(EngineRequest request, int code) {
    // The request is chosen first and the code second, since the same code may need another text:
    // TORVI_RESULT_UNKNOWN_CALL gives one text for a transfer and another for a hand-over. The
    // inner switches have no default, so an unlisted code drops through to nullopt and the caller
    // uses the general text.
    switch (request) {
    case EngineRequest::start:
        switch (code) {
        case TORVI_INIT_NO_FOLDER:
            return TextKey::engineStartNoFolder;
        case TORVI_INIT_NO_CONFIG:
            return TextKey::engineStartNoConfig;
        case TORVI_INIT_NO_CORE:
            return TextKey::engineStartNoCore;
        case TORVI_INIT_NO_START:
            return TextKey::engineStartNoStart;
        }
        break;
    case EngineRequest::addAccount:
        switch (code) {
        case TORVI_RESULT_BAD_ACCOUNT:
            return TextKey::accountAddBadAddress;
        case TORVI_RESULT_BAD_OPTION:
            return TextKey::accountAddBadOption;
        case TORVI_RESULT_NO_TLS:
            return TextKey::accountAddNoTls;
        case TORVI_RESULT_ACCOUNT_REFUSED:
            return TextKey::accountAddRefused;
        }
        break;
    case EngineRequest::call:
        switch (code) {
        case TORVI_RESULT_UNKNOWN_ACCOUNT:
            return TextKey::callStartUnknownLine;
        case TORVI_RESULT_BAD_TARGET:
            return TextKey::callStartBadTarget;
        case TORVI_RESULT_CALL_FAILED:
            return TextKey::callStartNotPlaced;
        }
        break;
    case EngineRequest::transfer:
        switch (code) {
        case TORVI_RESULT_UNKNOWN_CALL:
            return TextKey::transferUnknownCall;
        case TORVI_RESULT_WRONG_CALL_STATE:
            return TextKey::transferWrongState;
        case TORVI_RESULT_BAD_TRANSFER_TARGET:
            return TextKey::transferBadTarget;
        case TORVI_RESULT_TRANSFER_REFUSED:
            return TextKey::transferNotSent;
        }
        break;
    case EngineRequest::handOver:
        switch (code) {
        case TORVI_RESULT_UNKNOWN_CALL:
            return TextKey::handOverUnknownCall;
        case TORVI_RESULT_WRONG_CALL_STATE:
            return TextKey::handOverWrongState;
        case TORVI_RESULT_TRANSFER_REFUSED:
            return TextKey::handOverNotSent;
        }
        break;
    case EngineRequest::conference:
        // A call that is not active has a text of its own
        // (conferenceNeedsActiveCalls), chosen before any refusal.
        switch (code) {
        case TORVI_RESULT_SAME_CALL:
            return TextKey::conferenceSameCall;
        case TORVI_RESULT_CALL_UPDATING:
            return TextKey::conferenceCallUpdating;
        case TORVI_RESULT_NOT_JOINED:
            return TextKey::conferenceNotJoined;
        case TORVI_RESULT_SAME_PARTY:
            return TextKey::conferenceSameParty;
        }
        break;
    case EngineRequest::audioDevices:
        switch (code) {
        case TORVI_RESULT_UNKNOWN_DEVICE:
            return TextKey::audioDeviceNoMicrophone;
        case TORVI_RESULT_UNKNOWN_PLAYBACK:
            return TextKey::audioDeviceNoSpeaker;
        case TORVI_RESULT_NO_DEFAULT_DEVICE:
            return TextKey::audioDeviceNoDefault;
        }
        break;
    }
    return std::nullopt;
}

// A line's and a call's failures show the engine's negative result as a
// positive number; the others show it as it is.
qint64 shownCode(EngineRequest request, int code) {
    // For a call, -3 is shown as 3; for a transfer, -3 stays -3. Widening to qint64 before
    // negating matters because the lowest int has no positive counterpart in int.
    switch (request) {
    case EngineRequest::addAccount:
    case EngineRequest::call:
        return -qint64(code);
    default:
        return code;
    }
}

} // namespace

QString describeEngineRefusal(EngineRequest request, int code, AppLang lang) {
    // plainRefusal is evaluated even when a specific text exists, which costs little as it only
    // picks a key.
    const TextKey key = explainedRefusal(request, code).value_or(plainRefusal(request));
    return T(lang, key).arg(shownCode(request, code));
}

QString describeCallFailure(int code, const QString &text, AppLang lang) {
    QString message;
    // The listed codes get a text of their own and ignore the reason text passed in.
    switch (code) {
    case 401:
    case 403:
        message = T(lang, TextKey::callNotAllowed);
        break;
    case 404:
        message = T(lang, TextKey::numberNotFound);
        break;
    case 408:
        message = T(lang, TextKey::noAnswer);
        break;
    case 486:
        message = T(lang, TextKey::busy);
        break;
    case 487:
        message = T(lang, TextKey::callCancelled);
        break;
    case 503:
        message = T(lang, TextKey::serverCouldNotRoute);
        break;
    default:
        // For example, 480 with the text "Temporarily Unavailable" gives "Temporarily Unavailable
        // (SIP 480)". With an empty text the general failure message takes its place.
        message = text.isEmpty() ? T(lang, TextKey::callFailed) : text;
        break;
    }
    // arg applies to the suffix alone, so a "%1" inside the reason text is left as it is.
    return message + QStringLiteral(" (SIP %1)").arg(code);
}

QString describeRecordFailure(int code, const QString &path, AppLang lang) {
    // File errors arrive negated with an offset, so the sign is turned first, in 64 bits to avoid
    // overflow. With the base of 120000, -120112 gives n = 120112 and e = 112, the disk-full text.
    // Both ends of the range are included.
    const qint64 n = -qint64(code);
    if (n >= EngineResult::fileErrorBase && n <= EngineResult::fileErrorLast) {
        const qint64 e = n - EngineResult::fileErrorBase;
        QString message;
        switch (e) {
        case 2:
            message = T(lang, TextKey::fileNotCreated);
            break;
        case 3:
            message = T(lang, TextKey::folderNotReachable);
            break;
        case 5:
            message = T(lang, TextKey::folderNotWritable);
            break;
        case 112:
            message = T(lang, TextKey::diskFull);
            break;
        default:
            // The number is filled in before the path is appended below, so a percent sign in the
            // path cannot be taken for a placeholder.
            message = T(lang, TextKey::fileNotWritten).arg(e);
            break;
        }
        return message + QStringLiteral(":\n") + path;
    }
    // Codes outside the file error range are compared with their sign unchanged, as the
    // EngineResult constants hold the engine's own values.
    switch (code) {
    case EngineResult::alreadyRecording:
        return T(lang, TextKey::alreadyRecording);
    case EngineResult::callNotConnected:
        return T(lang, TextKey::recordingNeedsConnectedCall);
    case EngineResult::unusablePath:
        return T(lang, TextKey::recordingPathUnusable).arg(path);
    case EngineResult::noRecordFile:
        return T(lang, TextKey::recordingNoFile).arg(code);
    default:
        // An unlisted code is shown as the engine returned it, sign included, and without the
        // path.
        return T(lang, TextKey::recordingStartFailed).arg(code);
    }
}
