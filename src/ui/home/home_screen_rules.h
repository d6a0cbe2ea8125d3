#pragma once
// The home screen's rules: pages, the line status, the line menu, the
// duration text and the error banner of the dialer and settings pages. Plain functions over
// the service's state; the screen's objects (Navigation, DialerState,
// LineSwitcher, HomeScreen) are what QML reads.

#include "l10n.h"
#include "page.h"
#include "sip_account.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class SipService;

namespace screen {

// The status colours: grey, orange, green, red.
inline const QColor grey{0xFF9E9E9E};
inline const QColor orange{0xFFFB8C00};
inline const QColor green{0xFF43A047};
inline const QColor red{0xFFE53935};

struct StatusLook {
    QColor color;
    TextKey text;
};
// Colour and text of a registration status.
StatusLook statusOf(RegistrationStatus status);

// The chosen page, else the dialer with a registered line, else settings.
Page currentPage(std::optional<Page> chosen, bool registered);

// The chosen page after the user asks for page (never `history`): the same
// page again goes back to the dialer.
Page chosenAfterGoto(Page page, Page current);

// Wide layout from 600 on: the history panel sits beside the page.
bool isWide(double width);

// The mark of waiting voice messages: shown when the server said some wait;
// the count when it gave one ("99+" past 99), else a plain dot.
struct VoicemailMark {
    Q_GADGET
    QML_VALUE_TYPE(voicemailMark)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString count MEMBER count)

public:
    bool shown = false;
    QString count;
    bool operator==(const VoicemailMark &) const = default;
};
VoicemailMark voicemailMark(std::optional<int> newMessages);
// The line under a line's status: "Voicemail: 3 new", "New voicemail" when
// the count is not given; empty when nothing waits or the server never said.
QString voicemailText(std::optional<int> newMessages, AppLang lang);

// The "Listen to voicemail" action of a line: offered when the line has a
// voicemail address or number, usable while it is registered.
struct VoicemailAction {
    Q_GADGET
    QML_VALUE_TYPE(voicemailAction)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    bool shown = false;
    bool enabled = false;
};
VoicemailAction voicemailAction(const SipAccount *line);

// The title bar's line status: its dot, text and arrow, the waiting messages
// of the line that places calls and whether it is set not to be disturbed;
// QML reads it as lineBadge.
struct Badge {
    Q_GADGET
    QML_VALUE_TYPE(lineBadge)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool arrow MEMBER arrow)
    Q_PROPERTY(screen::VoicemailMark voicemail MEMBER voicemail)
    Q_PROPERTY(bool doNotDisturb MEMBER doNotDisturb)

public:
    QColor color;
    QString text;
    bool arrow = false;
    VoicemailMark voicemail;
    // Do not disturb is on for the line that places calls (or for all).
    bool doNotDisturb = false;
};
Badge statusBadge(const SipService &service, AppLang lang);

// The line menu's heading, for example "Outgoing line  (2/3)".
QString switcherHeading(AppLang lang, bool allLinesActive, int registeredCount, int accountCount);

struct SwitcherEntry {
    QString uid;
    QString title;
    QColor dot;
    bool active = false;
    VoicemailMark voicemail;
    QString voicemailText; // read out with the entry
    bool operator==(const SwitcherEntry &) const = default;
};
// The line menu's entries, one per line in the service's order.
QList<SwitcherEntry> switcherEntries(const SipService &service, AppLang lang);

// MM:SS, minutes not wrapping at 60: 75 s "01:15", 3725 s "62:05".
QString durationText(std::chrono::milliseconds duration);

// The error banner's text on the dialer and settings pages: the service's
// last error, else what keeps the lines' passwords unread; empty hides it.
QString errorBannerText(const SipService &service, AppLang lang);

} // namespace screen
