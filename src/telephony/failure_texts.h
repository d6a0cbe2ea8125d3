#pragma once
// The texts shown when the engine refuses a request, a call or a line's
// registration fails, or a recording cannot start, in any UI language.

#include "l10n.h"
#include "service_text.h"

#include <QString>

#include <optional>

// What the service asked of the engine, for the text of a refusal.
enum class EngineRequest {
    start,        // torvi_init; the code is the failed step
    addAccount,   // torvi_account_add
    call,         // torvi_make_call
    transfer,     // torvi_transfer
    handOver,     // torvi_transfer_replace
    conference,   // torvi_conference
    audioDevices, // torvi_set_audio_devices
};

// The text for a request that the engine refused with result `code`: what
// the code means for that request, where it has a meaning, and always the
// number in brackets, written as the text for that request always wrote it.
QString describeEngineRefusal(EngineRequest request, int code, AppLang lang);
// The same, as a message that follows the UI language.
inline ServiceText refusal(EngineRequest request, int code) {
    return ServiceText(
        [request, code](AppLang lang) { return describeEngineRefusal(request, code, lang); });
}

// The text for a call that ended with SIP code `code`: the program's own
// words for the common final answers (in the UI language), the far end's
// phrase after them only where it says more than the standard phrase for
// the code, and " (SIP code)".
QString describeCallFailure(int code, const QString &text, AppLang lang = AppLang::tr);
// The program's own text for a common final answer, if it has one.
std::optional<TextKey> finalAnswerText(int code);
// Whether `phrase` is one of the standard reason phrases for `code`, case,
// spaces and punctuation aside.
bool isStandardPhrase(int code, const QString &phrase);
// The far end's phrase as it may be shown after the program's text: empty
// when it is a standard one; control characters become spaces, and it is
// cut after 80 characters.
QString shownPhrase(int code, const QString &phrase);
// The text for a refused recording start: the engine's own codes, and the
// Windows file errors it passes up as -(120000 + error).
QString describeRecordFailure(int code, const QString &path, AppLang lang = AppLang::tr);
