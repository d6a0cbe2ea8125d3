#include "failure_texts.h"

#include "engine_codes.h"
#include "service_texts.h"

QString describeCallFailure(int code, const QString &text) {
    QString message;
    switch (code) {
    case 401:
    case 403:
        message = ServiceTexts::callNotAllowed;
        break;
    case 404:
        message = ServiceTexts::numberNotFound;
        break;
    case 408:
        message = ServiceTexts::noAnswer;
        break;
    case 486:
        message = ServiceTexts::busy;
        break;
    case 487:
        message = ServiceTexts::callCancelled;
        break;
    case 503:
        message = ServiceTexts::serverCouldNotRoute;
        break;
    default:
        message = text.isEmpty() ? ServiceTexts::callFailed : text;
        break;
    }
    return message + QStringLiteral(" (SIP %1)").arg(code);
}

QString describeRecordFailure(int code, const QString &path) {
    const qint64 n = -qint64(code);
    if (n >= EngineResult::fileErrorBase && n <= EngineResult::fileErrorLast) {
        const qint64 e = n - EngineResult::fileErrorBase;
        QString message;
        switch (e) {
        case 2:
            message = ServiceTexts::fileNotCreated;
            break;
        case 3:
            message = ServiceTexts::folderNotReachable;
            break;
        case 5:
            message = ServiceTexts::folderNotWritable;
            break;
        case 112:
            message = ServiceTexts::diskFull;
            break;
        default:
            message = ServiceTexts::fileNotWritten.arg(e);
            break;
        }
        return message + QStringLiteral(":\n") + path;
    }
    switch (code) {
    case EngineResult::alreadyRecording:
        return ServiceTexts::alreadyRecording;
    case EngineResult::callNotConnected:
        return ServiceTexts::recordingNeedsConnectedCall;
    case EngineResult::unusablePath:
        return ServiceTexts::recordingPathUnusable + path;
    default:
        return ServiceTexts::recordingStartFailed.arg(code);
    }
}
