// The bodies of the NOTIFY requests the engine subscribes to: a voicemail
// server's message summary and a watched colleague's dialog state. Plain
// text in, plain values out, so that the rules can be tested on their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvi {

// A voicemail server's summary (RFC 3842, application/simple-message-summary).
struct MessageSummary {
    bool waiting = false; // Messages-Waiting: yes
    int newMessages = -1; // Voice-Message new count; -1 when the body gives none
    int oldMessages = 0;  // Voice-Message old count (0 when not given)
    std::string account;  // Message-Account URI, may be empty
};

// nullopt for a body that is not a message summary (no valid Messages-Waiting
// line): it changes nothing. Only the voice class is counted; a malformed
// Voice-Message line leaves the counts at their defaults.
std::optional<MessageSummary> parseMessageSummary(const std::string &body);

// A colleague's line as dialog-info (RFC 4235) tells it.
enum class LineActivity { unknown = 0, idle = 1, ringing = 2, busy = 3 };

struct DialogEntry {
    std::string id;
    std::string state;     // trying, proceeding, early, confirmed or terminated
    bool incoming = false; // direction="recipient": someone calls the colleague
    std::string remote;    // <remote><identity>, may be empty
};

struct DialogInfo {
    bool full = true;  // state="full"; false for a partial update
    long version = -1; // -1 when the document gives none
    std::vector<DialogEntry> dialogs;
};

// nullopt when the body is not a dialog-info document: not XML, another root
// element, larger than 64 KiB, or carrying a DTD (entities are never
// expanded). Dialogs without an id or a known state are left out.
std::optional<DialogInfo> parseDialogInfo(const std::string &xml);

// Follows one watched entity across NOTIFYs: a full document replaces what was
// known, a partial one updates dialogs by id, terminated dialogs are dropped.
class DialogTracker {
public:
    // false when the document was ignored because its version is not newer
    // than the last one applied; nothing changed then.
    bool apply(const DialogInfo &info);

    // busy when a dialog is confirmed or the colleague is calling out; ringing
    // when someone calls the colleague and nothing is confirmed; idle when no
    // dialog is left; unknown before any document.
    LineActivity activity() const;

    // Who calls the colleague while the line is ringing; empty otherwise.
    std::string ringingCaller() const;

private:
    bool applied_ = false;
    long version_ = -1;
    std::vector<DialogEntry> dialogs_; // in the order they became known
};

} // namespace torvi
