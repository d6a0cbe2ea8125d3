#pragma once
// The settings page, the account editor, the codec screen and the About
// block: the rules for what they show, as plain functions over the service's
// state. SettingsState (settings_state.h) is what the QML pages read and act
// through.

#include "l10n.h"
#include "sip_account.h"
#include "sip_ffi.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SipService;

namespace settings {

// One account card of the settings page, a value QML reads as accountTile.
struct AccountTile {
    Q_GADGET
    QML_VALUE_TYPE(accountTile)
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(QColor dot MEMBER dot)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString badge MEMBER badge)
    Q_PROPERTY(QString lineEntry MEMBER lineEntry)
    Q_PROPERTY(bool lineEntryEnabled MEMBER lineEntryEnabled)
    Q_PROPERTY(QString voicemail MEMBER voicemail)
    Q_PROPERTY(QString note MEMBER note)
    Q_PROPERTY(bool voicemailButton MEMBER voicemailButton)
    Q_PROPERTY(bool voicemailEnabled MEMBER voicemailEnabled)

public:
    QString uid;
    QString title;
    bool selected = false; // bold title, tinted card, no line entry in the menu
    bool live = false;     // registered: all lines active, or the selected one
    QColor dot;
    QString status;
    QString subtitle;
    QString badge;     // empty: no badge
    QString lineEntry; // the menu's first entry; empty when there is none
    bool lineEntryEnabled = false;
    QString voicemail;            // under the status; empty: no such line
    QString note;                 // what waits for the keyring; empty: nothing
    bool voicemailButton = false; // "Listen to voicemail" is offered
    bool voicemailEnabled = false;
    bool operator==(const AccountTile &) const = default;
};

struct LineContext {
    QString selectedUid; // of the active account; empty without accounts
    bool allLinesActive = false;
    int accountCount = 0;
    bool anyCall = false;
};

AccountTile accountTile(const SipAccount &account, const LineContext &context, AppLang lang);
QList<AccountTile> accountTiles(const SipService &service, AppLang lang);

// One entry of a choice: the value it stands for and its text.
struct Choice {
    int value = 0;
    QString text;
    bool operator==(const Choice &) const = default;
};

// A choice as the pages show it (an audio device, a line's transport): its
// entries, the entry shown as chosen (-1: none) and the text the closed
// choice shows.
struct ChoiceList {
    QList<Choice> entries;
    int currentIndex = -1;
    QString shown;
};
// Whether a device is the sound server's default under its own name
// ("default", "sysdefault", "pulse", "pipewire"): the system default again.
bool isSoundServerDefault(const QString &deviceName);
// The stored id counts only when a listed device has it; otherwise the
// system default (-1) is chosen. A negative id is named "System default", and
// the sound server's own defaults are left out: the system default is listed
// once.
ChoiceList deviceChoice(QList<AudioDevice> devices, int selectedId, bool includeDefault,
                        AppLang lang);

// The answer delays: 0 "Instantly", then 2, 5 and 10 seconds.
QList<Choice> delayChoices(AppLang lang);

// The recording folder row's subtitle: the chosen folder, else the default
// folder with "(default)", else "Default location" while that is unknown.
QString recordFolderSubtitle(const QString &recordDir, const QString &defaultDir, AppLang lang);

// The Codecs tile's subtitle: enabled of all, or a hint when there are none.
QString codecsSubtitle(const QList<Codec> &codecs, AppLang lang);

// Version name and build number joined by "+", or empty when either is missing.
QString versionText(const QString &name, const QString &build);

// The About line: the version and the engine's own version text, each only
// when known, joined by "  ·  ".
QString aboutLine(const QString &version, const QString &engineVersion, AppLang lang);

// Where a dragged entry lands: `to` is counted in the list before the entry
// was taken out, so a move down lands one place earlier.
int dropIndex(int from, int to);
// The list after such a drop; unchanged for positions outside the list.
QList<Codec> reordered(QList<Codec> codecs, int from, int to);

// The transport entries: UDP, TCP and, only with TLS, TLS; values are
// Transport's.
QList<Choice> transportChoices(bool tlsAvailable, AppLang lang);
// The name of any transport, offered or not.
QString transportText(Transport transport, AppLang lang);
// The media encryption entries: off, if possible, required; values are
// SrtpMode's.
QList<Choice> srtpChoices(AppLang lang);
QString srtpText(SrtpMode mode, AppLang lang);
// A choice of the editor: the entries, the one of `value` as chosen (-1
// when it is not among them) and `shown` as the closed choice's text.
ChoiceList editorChoice(QList<Choice> entries, int value, const QString &shown);

// The text under a field of the account editor that has the problem.
QString problemText(LineProblem problem, AppLang lang);

} // namespace settings
