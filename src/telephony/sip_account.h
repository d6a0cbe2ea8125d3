#pragma once

#include "l10n.h"
#include "line_settings.h"
#include "service_text.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct SipEvent;

// waitingForKeyring: not added to the engine because the keyring holding
// the vault key is locked and the line's stored password is not known yet.
enum class RegistrationStatus { idle, registering, registered, failed, waitingForKeyring };

// What the line's password in memory is to the vault.
enum class PasswordState {
    known,   // the vault's password, or none stored
    unread,  // the vault was closed: a stored password is there, unread; `password` is empty
    unsaved, // held in memory only: the vault was closed when it was to be stored
};

// The longest text (in characters) each stored field of a line may hold:
// the editor's fields take no more, and a stored line with a longer field is
// unreadable. A character is at most 4 bytes of UTF-8, so what fits here
// fits the engine's limits too (a domain is a DNS name, 253 at most).
namespace SipAccountLimits {
inline constexpr int label = 64;
inline constexpr int domain = 253;
inline constexpr int user = 64;
inline constexpr int password = 256;
inline constexpr int displayName = 128;
inline constexpr int transport = 8;
inline constexpr int voicemailNumber = 64;
inline constexpr int pickupCode = 16;
inline constexpr int uid = 64;
inline constexpr int outboundProxy = 255;
inline constexpr int authUser = 64;
inline constexpr int stunServer = 255;
inline constexpr int turnUser = 64;
inline constexpr int turnPassword = 256;
// The registration interval and the UDP keep-alive, in seconds.
inline constexpr int expiresMin = 60;
inline constexpr int expiresMax = 86400;
inline constexpr int keepaliveMax = 3600;
inline constexpr int keepaliveDefault = 15;
} // namespace SipAccountLimits

// What keeps a line from being stored as it is, each about one field.
enum class LineProblem {
    serverMissing,
    userMissing,
    outboundProxyInvalid, // not sip:host[:port][;transport=udp|tcp|tls]
    authUserInvalid,      // a control character or blank inside
    expiresOutOfRange,    // not a whole number of SipAccountLimits::expiresMin..Max
    stunServerInvalid,    // not host[:port]
    turnNeedsServer,      // TURN on without a STUN server to relay through
    turnUserInvalid,
    turnPasswordInvalid, // a control character
    keepaliveOutOfRange, // not a whole number of 0..SipAccountLimits::keepaliveMax
};

// A line's network settings. Each is optional: unset, the engine's own
// behaviour stays, nothing of it is stored and nothing is sent.
struct LineNetwork {
    QString outboundProxy;      // sip:host[:port][;transport=udp|tcp|tls]
    QString authUser;           // the name to authenticate with, when not the user
    std::optional<int> expires; // seconds
    QString stunServer;         // host[:port]
    bool ice = false;
    bool turn = false;
    QString turnUser;
    // Kept in the vault beside the line's password, never in the list.
    QString turnPassword;
    std::optional<int> keepalive; // seconds, 0 none
    bool operator==(const LineNetwork &) const = default;

    // The engine's options (torvi_account_set_option's key and value) of
    // the settings that are set, in a fixed order.
    QList<std::pair<QString, QString>> engineOptions() const;
};

// One SIP line of the user.
struct SipAccount {
    QString uid;
    QString label;
    QString domain;
    QString user;
    QString password;
    QString displayName;
    Transport transport = Transport::udp;
    SrtpMode srtp = SrtpMode::disabled;
    // What the voicemail action dials when the server names no voicemail
    // address, and what picking up a ringing colleague's call dials before
    // the colleague's number (both optional).
    QString voicemailNumber;
    QString pickupCode;
    LineNetwork network;

    // Run-time state, never stored.
    PasswordState passwordState = PasswordState::known;
    std::optional<int> nativeId;
    RegistrationStatus status = RegistrationStatus::idle;
    // What the line shows under its name: statusText, written from
    // statusSource in the current language (see setStatusText).
    QString statusText;
    ServiceText statusSource;
    // Voicemail as the server last summed it up: new messages (-1: some, the
    // number not given), old ones, and the address to call for them.
    std::optional<int> voicemailNew;
    int voicemailOld = 0;
    QString voicemailAccount;
    // What the voicemail action dials: the server's address, else the
    // number the user set; empty when neither is known.
    QString voicemailTarget() const;

    // The user's label, or "user@domain" when there is none.
    QString title() const;
    // Only a line with both a domain and a user is ever registered.
    bool isConfigured() const;

    // A copy for editing: same stored fields, fresh run-time state.
    SipAccount copy() const;

    // The texts trimmed, all but the password, which is kept as typed.
    void tidy();
    // What keeps the line, as it is, from being stored; empty when it is fine.
    // The server and the user count only when not blank.
    QList<LineProblem> problems() const;

    // The stored JSON object, members in a fixed order, without the password.
    QString toJson() const;
    // Reads one stored object. Missing or null members take their defaults and
    // srtp is clamped to the modes there are; a missing or non-text uid, a
    // member of the wrong type, a text longer than its SipAccountLimits or a
    // transport other than "udp", "tcp", "tls" (any case) or "" is an error
    // (described in *error). A "password" member of
    // earlier versions is taken as the password.
    static std::optional<SipAccount> fromJson(const QJsonObject &object, QString *error);

    // The whole list as one compact JSON array text, and back. Decoding fails
    // as a whole when any element fails.
    static QString listToJson(const QList<SipAccount> &accounts);
    static std::optional<QList<SipAccount>> listFromJson(const QString &text, QString *error);

    // A new stable identifier: the current time in microseconds, base 36.
    static QString newUid();

    // Takes a registration event of the engine: state 1 means registered,
    // anything else is a failure with a text chosen by the SIP code, written
    // in lang.
    void applyRegistrationEvent(const SipEvent &event, AppLang lang = AppLang::tr);
    // Sets the status text from text, written in lang; an empty text clears it.
    void setStatusText(const ServiceText &text, AppLang lang);
};

// The forms of the network settings: sip:host[:port][;transport=udp|tcp|tls]
// and host[:port], within their SipAccountLimits.
bool isOutboundProxy(const QString &text);
bool isHostPort(const QString &text);

// The failure text shown under a line whose registration failed with SIP code
// `code`, in the UI language, with " (SIP code)" appended; the registrar's
// phrase follows the text only where it is not the standard one for the code.
QString registrationFailureText(int code, const QString &reason, AppLang lang = AppLang::tr);
