// What the engine lets through to liblinphone from the network: every SIP
// message is looked at before liblinphone sees it, and a request whose
// header fields are longer than liblinphone copes with is refused at once.
//
// liblinphone writes each address it keeps (From, To, Contact, Diversion,
// Referred-By, ...) into a fixed 1024-byte buffer and parses the text again:
// a longer address is cut short, the cut text is no address, and the call
// it belongs to is built from an empty one (a From display name of 1,010
// characters ended the program inside liblinphone's media description).
#pragma once

#include <belle-sip/belle-sip.h>

#include <cstddef>
#include <optional>
#include <string>

namespace torvi {

// The longest header field that carries an address, and the longest
// Request-URI, as the SIP stack writes them ("From: ..." whole): well below
// the 1023 characters liblinphone keeps of an address.
constexpr std::size_t kMaxAddressFieldLength = 1000;
// The longest header field of any other kind (an Identity header with its
// token fits several times over).
constexpr std::size_t kMaxFieldLength = 4096;
// The largest body (an SDP offer, a dialog or message summary).
constexpr std::size_t kMaxBodyLength = 65536;

// What the engine takes, for the Allow field of a 405: liblinphone's own
// list without MESSAGE. The program has no conversations, and liblinphone,
// handed a text message, reads its sender with a grammar file that is not
// always installed and stops the whole program without it; so every MESSAGE,
// in a dialog or not, is answered here and never reaches liblinphone.
constexpr const char *kAllowedMethods =
    "INVITE, ACK, CANCEL, OPTIONS, BYE, REFER, NOTIFY, SUBSCRIBE, INFO, PRACK, UPDATE";

struct Refusal {
    int status;                  // 400, 405 or 413
    const char *phrase;          // the reason phrase of the answer
    std::string why;             // for the log: which field, how long
    const char *allow = nullptr; // the Allow field of a 405
};

// nullopt: the message may go on to liblinphone.
std::optional<Refusal> screenMessage(belle_sip_message_t *message);

} // namespace torvi
