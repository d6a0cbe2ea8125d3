/*
 * Turns the engine's result codes and SIP final answers into sentences in the user's language. A
 * refused request is looked up by request and code together, and falls back to the general text
 * for that request. A failed call gets the text for its SIP code, followed by the far end's own
 * phrase where that adds something, and always the number. A recording failure is first tested for
 * the range that carries a platform file error, then matched against the single engine results.
 * Nothing is remembered between calls; the one static table is constant.
 */
#include "failure_texts.h"

#include "engine_codes.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// The text for a refusal without a known meaning.
TextKey plainRefusal(EngineRequest request) {
    // Each request has a general text, so a code that explainedRefusal does not know still gives a
    // sentence. The audio request leaves the switch and shares the return below it, which also
    // keeps every path returning a value.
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
    // The request is chosen before the code because requests share codes:
    // TORVI_RESULT_WRONG_CALL_STATE reads as transferWrongState for a transfer and as
    // handOverWrongState for a hand-over.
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
        // An unlisted code drops out of the inner switch to this break and ends at nullopt.
        // Without it, control would fall into the next request's codes and could pick a text that
        // belongs to another request.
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
    // Tells describeEngineRefusal to use the general text from plainRefusal.
    return std::nullopt;
}

// A line's and a call's failures show the engine's negative result as a
// positive number; the others show it as it is.
qint64 shownCode(EngineRequest request, int code) {
    switch (request) {
    case EngineRequest::addAccount:
    case EngineRequest::call:
        // Widened to 64 bits before the sign changes, since negating the smallest int would
        // overflow. A result of -3 is shown as 3.
        return -qint64(code);
    default:
        return code;
    }
}

// The phrase with its letters only, in lower case: "Server Time-out" and
// "server timeout" are one phrase.
QString lettersOf(const QString &phrase) {
    QString out;
    // Spaces, hyphens, slashes and digits are dropped, so a phrase without letters comes out empty
    // and matches no entry of the table.
    for (const QChar c : phrase)
        if (c.isLetter())
            out.append(c.toLower());
    return out;
}

} // namespace

// The reason phrases that SIP's own documents give for the codes (and the
// older wordings that phones still send), which say nothing that the code
// does not.
bool isStandardPhrase(int code, const QString &phrase) {
    // Built once, on the first call, and only read afterwards. Phrases are filed under their code
    // because a wording is redundant only beside its own number: "Busy Here" is standard with 486,
    // but with 603 it tells the user something and is kept.
    static const QHash<int, QStringList> standard = {
        {400, {QStringLiteral("Bad Request")}},
        {401, {QStringLiteral("Unauthorized"), QStringLiteral("Unauthorised")}},
        {402, {QStringLiteral("Payment Required")}},
        {403, {QStringLiteral("Forbidden")}},
        {404, {QStringLiteral("Not Found"), QStringLiteral("User Not Found")}},
        {405, {QStringLiteral("Method Not Allowed")}},
        {406, {QStringLiteral("Not Acceptable")}},
        {407, {QStringLiteral("Proxy Authentication Required")}},
        {408, {QStringLiteral("Request Timeout"), QStringLiteral("Request Time-out")}},
        {410, {QStringLiteral("Gone")}},
        {480,
         {QStringLiteral("Temporarily Unavailable"), QStringLiteral("Temporarily not available")}},
        {481,
         {QStringLiteral("Call/Transaction Does Not Exist"),
          QStringLiteral("Call Leg/Transaction Does Not Exist"),
          QStringLiteral("Call Does Not Exist")}},
        {484, {QStringLiteral("Address Incomplete")}},
        {486, {QStringLiteral("Busy Here"), QStringLiteral("Busy")}},
        {487, {QStringLiteral("Request Terminated"), QStringLiteral("Request Cancelled")}},
        {488, {QStringLiteral("Not Acceptable Here")}},
        {500, {QStringLiteral("Server Internal Error"), QStringLiteral("Internal Server Error")}},
        {502, {QStringLiteral("Bad Gateway")}},
        {503, {QStringLiteral("Service Unavailable")}},
        {504, {QStringLiteral("Server Time-out"), QStringLiteral("Gateway Timeout")}},
        {600, {QStringLiteral("Busy Everywhere")}},
        {603, {QStringLiteral("Decline"), QStringLiteral("Declined")}},
        {604, {QStringLiteral("Does Not Exist Anywhere")}},
        {606, {QStringLiteral("Not Acceptable")}},
    };
    const QString letters = lettersOf(phrase);
    // A code that is not in the table gives an empty list, so the loop does not run and the phrase
    // counts as the far end's own. Known wordings go through lettersOf as well, so entries can be
    // written in their usual spelling.
    for (const QString &known : standard.value(code))
        if (lettersOf(known) == letters)
            return true;
    return false;
}

QString describeEngineRefusal(EngineRequest request, int code, AppLang lang) {
    const TextKey key = explainedRefusal(request, code).value_or(plainRefusal(request));
    return T(lang, key).arg(shownCode(request, code));
}

// With 486 and "Busy Here" the result is the busy text and " (SIP 486)"; with 486 and "In a
// meeting" it is the busy text, ": In a meeting" and " (SIP 486)". A code without a text of its
// own starts with the general callFailed text instead.
QString describeCallFailure(int code, const QString &text, AppLang lang) {
    const std::optional<TextKey> own = finalAnswerText(code);
    const QString phrase = shownPhrase(code, text);
    QString message;
    if (own)
        message = T(lang, *own);
    else
        message = T(lang, TextKey::callFailed);
    if (!phrase.isEmpty())
        message += QStringLiteral(": ") + phrase;
    // arg() applies to the suffix alone, before it is joined on. A "%1" inside the far end's
    // phrase is therefore left as it is and does not swallow the code.
    return message + QStringLiteral(" (SIP %1)").arg(code);
}

// Codes are matched one by one, not by their hundreds, so a new code needs its own case. None for
// any other code, which leaves the choice of a general text to the caller.
std::optional<TextKey> finalAnswerText(int code) {
    switch (code) {
    case 400:
        return TextKey::answerBadRequest;
    case 401:
    case 403:
        return TextKey::callNotAllowed;
    case 402:
        return TextKey::answerPaymentRequired;
    case 404:
        return TextKey::numberNotFound;
    case 407:
        return TextKey::answerProxyAuthentication;
    case 408:
        return TextKey::noAnswer;
    case 410:
        return TextKey::answerGone;
    case 480:
        return TextKey::answerTemporarilyUnavailable;
    case 481:
        return TextKey::answerNoSuchCall;
    case 484:
        return TextKey::answerAddressIncomplete;
    case 486:
        return TextKey::busy;
    case 487:
        return TextKey::callCancelled;
    case 488:
        return TextKey::answerNoCommonAudio;
    case 500:
        return TextKey::answerServerError;
    case 502:
        return TextKey::answerBadGateway;
    case 503:
        return TextKey::serverCouldNotRoute;
    case 504:
        return TextKey::answerServerTimeout;
    case 600:
        return TextKey::answerBusyEverywhere;
    case 603:
        return TextKey::answerDeclined;
    case 604:
        return TextKey::answerDoesNotExistAnywhere;
    case 606:
        return TextKey::answerNotAcceptable;
    }
    return std::nullopt;
}

QString shownPhrase(int code, const QString &phrase) {
    // The far end's words are its own: control characters (a folded header
    // line) become spaces, and a phrase without end is cut.
    constexpr qsizetype longest = 80;
    QString clean;
    clean.reserve(std::min(phrase.size(), longest + 1));
    // Format characters are replaced too, among them the invisible marks that change the writing
    // direction, so the phrase cannot reorder the message around it.
    for (const QChar c : phrase) {
        clean.append(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                         ? QChar(u' ')
                         : c);
    }
    // Trims the ends and joins runs of blanks, including those just put in. It has to come before
    // the length test, so that padding does not use up the limit, and before the empty test, so
    // that a phrase of control characters alone counts as none.
    clean = clean.simplified();
    // A phrase of exactly 80 characters stays whole; one of 81 becomes its first 80 and an
    // ellipsis.
    if (clean.size() > longest)
        clean = clean.left(longest) + QChar(u'\u2026');
    // An empty result makes describeCallFailure leave out the colon as well.
    if (clean.isEmpty() || isStandardPhrase(code, clean))
        return {};
    return clean;
}

QString describeRecordFailure(int code, const QString &path, AppLang lang) {
    const qint64 n = -qint64(code);
    // Undoes the engine's -(fileErrorBase + n): a code of -(fileErrorBase + 112) gives e = 112 and
    // the disk-full text. Codes outside the range go on to the switch on single results below.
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
            // Only this text carries the platform's error number, since the cases above already
            // say in words what went wrong.
            message = T(lang, TextKey::fileNotWritten).arg(e);
            break;
        }
        // The path is joined on after arg() has run, so a percent sign in a folder or file name
        // stays untouched.
        return message + QStringLiteral(":\n") + path;
    }
    switch (code) {
    case EngineResult::alreadyRecording:
        return T(lang, TextKey::alreadyRecording);
    case EngineResult::callNotConnected:
        return T(lang, TextKey::recordingNeedsConnectedCall);
    case EngineResult::unusablePath:
        return T(lang, TextKey::recordingPathUnusable).arg(path);
    case EngineResult::noRecordFile:
        // The code is shown as the engine returned it, without the change of sign that shownCode
        // makes for lines and calls.
        return T(lang, TextKey::recordingNoFile).arg(code);
    default:
        return T(lang, TextKey::recordingStartFailed).arg(code);
    }
}
