/*
 * Turns two kinds of NOTIFY body into plain values and keeps the running state of a watched line.
 * A message summary is cut into lines, and its counts go through a small token reader that refuses
 * malformed or oversized numbers. A dialog document is parsed with libxml2 into a list of usable
 * dialogs, which the caller then passes to DialogTracker::apply. The tracker merges each accepted
 * document into its list, and the line's activity and the caller's identity are worked out from
 * that list on demand. The parsers share no state; only the tracker remembers anything between
 * calls.
 */
#include "event_bodies.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

namespace torvi {

namespace {

constexpr int maxMessageCount = 100000;
constexpr std::size_t maxAccountBytes = 255;
constexpr std::size_t maxDialogInfoBytes = 64 * 1024;

// The carriage return counts as blank because lines are split at the newline alone, which leaves
// the CR of a CRLF ending on the value.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the same characters, so it must not outlive the text it was cut from.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Reads the tokens of a message count ("N/M", optionally "(U/V)") one at a
// time, skipping the whitespace SIP allows around the separators.
class CountReader {
public:
    explicit CountReader(std::string_view text) : text_(text) {}

    // Leading zeros are accepted, and value is written only on success.
    bool number(int &value) {
        skipBlanks();
        if (text_.empty() || !std::isdigit(static_cast<unsigned char>(text_.front())))
            return false;
        long total = 0;
        while (!text_.empty() && std::isdigit(static_cast<unsigned char>(text_.front()))) {
            total = total * 10 + (text_.front() - '0');
            // Checking after each digit keeps total small however long the digit run is: 100000
            // passes, 100001 is refused, and total never exceeds 1000009.
            if (total > maxMessageCount)
                return false;
            text_.remove_prefix(1);
        }
        value = int(total);
        return true;
    }

    // A mismatch consumes nothing but blanks, so a caller can probe for an optional symbol and
    // carry on from the same place.
    bool symbol(char c) {
        skipBlanks();
        if (text_.empty() || text_.front() != c)
            return false;
        text_.remove_prefix(1);
        return true;
    }

    bool atEnd() {
        skipBlanks();
        return text_.empty();
    }

private:
    void skipBlanks() {
        while (!text_.empty() && isBlank(text_.front()))
            text_.remove_prefix(1);
    }

    std::string_view text_;
};

// "N/M" or "N/M (U/V)"; the urgent counts are checked but not kept.
bool readVoiceCounts(std::string_view value, int &newCount, int &oldCount) {
    CountReader reader(value);
    int fresh = 0, old = 0;
    if (!reader.number(fresh) || !reader.symbol('/') || !reader.number(old))
        return false;
    if (reader.symbol('(')) {
        int urgent = 0;
        if (!reader.number(urgent) || !reader.symbol('/') || !reader.number(urgent) ||
            !reader.symbol(')'))
            return false;
    }
    if (!reader.atEnd())
        return false;
    newCount = fresh;
    oldCount = old;
    return true;
}

// At most limit bytes, never ending inside a UTF-8 sequence.
std::string cutText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to the lead byte: "ab" plus a two-byte letter,
    // limited to 3, becomes "ab".
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace

std::optional<MessageSummary> parseMessageSummary(const std::string &body) {
    std::optional<bool> waiting;
    bool counted = false;
    MessageSummary summary;
    std::string_view rest(body);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        // A last line without a newline is still read, and taking all that remains then ends the
        // loop.
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);

        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsNoCase(name, "Messages-Waiting")) {
            if (waiting) // the first one decides
                continue;
            // An unreadable value in the first Messages-Waiting line rejects the whole body, even
            // if other lines were good.
            if (equalsNoCase(value, "yes"))
                waiting = true;
            else if (equalsNoCase(value, "no"))
                waiting = false;
            else
                return std::nullopt;
        } else if (equalsNoCase(name, "Voice-Message")) {
            // counted turns true only for a well-formed line, so a malformed one does not block a
            // later good one; after that, further lines are ignored.
            if (!counted)
                counted = readVoiceCounts(value, summary.newMessages, summary.oldMessages);
        } else if (equalsNoCase(name, "Message-Account")) {
            // Unlike the other two fields, the last account line wins.
            summary.account = cutText(value, maxAccountBytes);
        }
    }
    if (!waiting)
        return std::nullopt;
    summary.waiting = *waiting;
    // No messages waiting and no counts means zero new ones. With messages waiting, -1 stays to
    // say that their number is unknown.
    if (!counted && !summary.waiting)
        summary.newMessages = 0;
    return summary;
}

namespace {

// Lets unique_ptr free the document on every return path of parseDialogInfo.
struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};

// libxml2 keeps the prefix out of name, so an element matches whatever namespace prefix it
// carries.
bool named(const xmlNode *node, const char *name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

const xmlNode *firstChild(const xmlNode *parent, const char *name) {
    for (const xmlNode *child = parent->children; child; child = child->next)
        if (named(child, name))
            return child;
    return nullptr;
}

// The text and CDATA among children, trimmed. Entity references are not
// followed.
std::string textOf(const xmlNode *children) {
    std::string text;
    for (const xmlNode *child = children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content)
            text += reinterpret_cast<const char *>(child->content);
    const std::string_view view = text;
    const auto first = view.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = view.find_last_not_of(" \t\r\n");
    return std::string(view.substr(first, last - first + 1));
}

// An attribute in no namespace; nullopt when absent.
std::optional<std::string> attribute(const xmlNode *node, const char *name) {
    for (const xmlAttr *attr = node->properties; attr; attr = attr->next)
        if (std::strcmp(reinterpret_cast<const char *>(attr->name), name) == 0)
            return textOf(attr->children);
    return std::nullopt;
}

// Anything but 1 to 18 plain digits gives -1, which apply() takes as no version; a sign is refused
// too.
long versionOf(const std::optional<std::string> &text) {
    if (!text || text->empty() || text->size() > 18 ||
        !std::all_of(text->begin(), text->end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::stol(*text);
}

bool knownState(const std::string &state) {
    return state == "trying" || state == "proceeding" || state == "early" || state == "confirmed" ||
           state == "terminated";
}

bool isRinging(const DialogEntry &dialog) {
    return dialog.incoming &&
           (dialog.state == "early" || dialog.state == "trying" || dialog.state == "proceeding");
}

// Before an answer the direction decides: an early dialog is busy when outgoing and ringing when
// incoming. A confirmed one is busy either way.
bool isBusy(const DialogEntry &dialog) {
    return dialog.state == "confirmed" ||
           (!dialog.incoming &&
            (dialog.state == "early" || dialog.state == "trying" || dialog.state == "proceeding"));
}

} // namespace

std::optional<DialogInfo> parseDialogInfo(const std::string &xml) {
    // The size limit also keeps the cast to int below in range.
    if (xml.empty() || xml.size() > maxDialogInfoBytes)
        return std::nullopt;
    // No entity substitution, no DTD loading, nothing from the network.
    const std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A DOCTYPE shows up as a subset on the parsed document, so its presence alone is enough to
    // refuse it.
    if (!doc || doc->intSubset || doc->extSubset)
        return std::nullopt;
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "dialog-info"))
        return std::nullopt;

    DialogInfo info;
    const auto state = attribute(root, "state");
    // A missing or unrecognised state counts as full, so such a document replaces the known
    // dialogs.
    info.full = !(state && equalsNoCase(*state, "partial"));
    info.version = versionOf(attribute(root, "version"));
    for (const xmlNode *node = root->children; node; node = node->next) {
        if (!named(node, "dialog"))
            continue;
        DialogEntry dialog;
        dialog.id = attribute(node, "id").value_or(std::string());
        const xmlNode *stateNode = firstChild(node, "state");
        if (dialog.id.empty() || !stateNode)
            continue;
        dialog.state = textOf(stateNode->children);
        // The state comparisons here and in the tracker are case-sensitive, so the text is lowered
        // once, before it is stored.
        std::transform(dialog.state.begin(), dialog.state.end(), dialog.state.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (!knownState(dialog.state))
            continue;
        const auto direction = attribute(node, "direction");
        // A dialog without a direction counts as outgoing, so an early one makes the line busy.
        dialog.incoming = direction && equalsNoCase(*direction, "recipient");
        if (const xmlNode *remote = firstChild(node, "remote"))
            if (const xmlNode *identity = firstChild(remote, "identity"))
                dialog.remote = textOf(identity->children);
        info.dialogs.push_back(std::move(dialog));
    }
    return info;
}

// With version 5 applied, 4 and 5 are ignored while 6 or 9 is taken. The check is skipped when
// either side has no version.
bool DialogTracker::apply(const DialogInfo &info) {
    // The version grows by one per NOTIFY; one that does not is stale.
    if (applied_ && info.version >= 0 && version_ >= 0 && info.version <= version_)
        return false;
    // Clearing comes before the merge, so a full document without dialogs leaves the line idle.
    if (info.full)
        dialogs_.clear();
    for (const DialogEntry &dialog : info.dialogs) {
        const auto known = std::find_if(dialogs_.begin(), dialogs_.end(),
                                        [&](const DialogEntry &d) { return d.id == dialog.id; });
        if (dialog.state == "terminated") {
            if (known != dialogs_.end())
                dialogs_.erase(known);
        } else if (known != dialogs_.end()) {
            *known = dialog;
        } else {
            dialogs_.push_back(dialog);
        }
    }
    applied_ = true;
    // A document without a version leaves the last number standing for later comparisons.
    if (info.version >= 0)
        version_ = info.version;
    return true;
}

LineActivity DialogTracker::activity() const {
    if (!applied_)
        return LineActivity::unknown;
    // Busy is tested first: a colleague in a confirmed call who gets a second one is busy, not
    // ringing.
    if (std::any_of(dialogs_.begin(), dialogs_.end(), isBusy))
        return LineActivity::busy;
    if (std::any_of(dialogs_.begin(), dialogs_.end(), isRinging))
        return LineActivity::ringing;
    return LineActivity::idle;
}

std::string DialogTracker::ringingCaller() const {
    if (activity() != LineActivity::ringing)
        return {};
    // The ringing activity guarantees a match, so the iterator can be dereferenced. With several
    // callers, the dialog known longest is reported.
    const auto ringing = std::find_if(dialogs_.begin(), dialogs_.end(), isRinging);
    return ringing->remote;
}

} // namespace torvi
