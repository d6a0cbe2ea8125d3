#pragma once
// What the call panel and the ongoing-call bar show, as plain values taken
// from the service's state.

#include "call_quality.h"
#include "l10n.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SipService;

namespace screen {

// Everything the call panel shows for the call in focus, and around it; QML
// reads it as callPanelView (the other ringing calls and the held ones as
// CallPanelState's lists).
struct CallPanelView {
    Q_GADGET
    QML_VALUE_TYPE(callPanelView)
    Q_PROPERTY(bool present MEMBER present)
    Q_PROPERTY(int focusId MEMBER focusId)
    Q_PROPERTY(bool ringing MEMBER ringing)
    Q_PROPERTY(bool incoming MEMBER incoming)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString lineTitle MEMBER lineTitle)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString announcement MEMBER announcement)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(bool held MEMBER held)
    Q_PROPERTY(bool recording MEMBER recording)
    Q_PROPERTY(bool transferring MEMBER transferring)
    // The call waiting behind the focus call: its id (-1: none) and name.
    Q_PROPERTY(int waitingId READ waitingId)
    Q_PROPERTY(QString waitingName READ waitingName)
    Q_PROPERTY(bool gap MEMBER gap)
    Q_PROPERTY(bool conferenceRow MEMBER conferenceRow)
    Q_PROPERTY(bool mergeShown MEMBER mergeShown)
    Q_PROPERTY(int handOverId MEMBER handOverId)
    Q_PROPERTY(QString handOverHint MEMBER handOverHint)
    // The connection's level, 0 not measured, 1 good, 2 fair, 3 poor, and
    // its description; empty while the call is not connected or is held.
    Q_PROPERTY(int quality READ qualityLevel)
    Q_PROPERTY(QString qualityText MEMBER qualityText)

public:
    struct Other {
        int id = -1;
        QString name;
        QString status;
    };
    int waitingId() const { return waiting ? waiting->id : -1; }
    QString waitingName() const { return waiting ? waiting->name : QString(); }
    int qualityLevel() const { return int(quality); }

    bool present = false;
    int focusId = -1;
    bool ringing = false; // the focus call rings in: Answer and Reject
    bool incoming = false;
    QString label;
    QString lineTitle; // empty: not shown
    QString status;
    // What a screen reader announces of the call: its phase and who, never
    // the running time, so that it changes when the call does.
    QString announcement;
    bool connected = false; // actions, notes and the compact pad
    bool muted = false;
    bool held = false;
    bool recording = false;
    bool transferring = false;
    QList<Other> otherBanners; // only while ringing
    std::optional<Other> waiting;
    QList<Other> heldTiles;
    bool gap = false;
    bool conferenceRow = false;
    bool mergeShown = false;
    int handOverId = -1;
    QString handOverHint;
    // The connection of a connected call that is not held: its level, and
    // the whole description (empty otherwise).
    QualityLevel quality = QualityLevel::unknown;
    QString qualityText;
};
CallPanelView callPanelView(const SipService &service, AppLang lang);

// "Connection: fair · loss 2.1% · jitter 35 ms · delay 180 ms · PCMU": the
// level, then the figures that are known, in the language's own numbers,
// and the codec by its name without its clock rate.
QString qualityDescription(const CallQuality &quality, AppLang lang);

// The ongoing-call bar's text: label, "  ·  ", then duration or phase.
QString ongoingBarText(const SipService &service, AppLang lang);

// A transfer sheet's result: the target to pass on as typed, or none when the
// sheet was cancelled or the text is blank.
std::optional<QString> transferTarget(const std::optional<QString> &sheetResult);

// A target the transfer sheet offers to pick: a phone-book entry or a number
// from the history.
struct TransferChoice {
    QString name;   // the contact's name, or the history row's label
    QString number; // what the field takes when it is picked
    bool fromContacts = false;
    bool operator==(const TransferChoice &) const = default;
};
// What the sheet offers for the text typed so far: the phone-book entries,
// then the history's numbers (newest first) that are not among them, each
// number once, at most `limit`. A row matches when its name holds the text
// (in any case) or its number holds the text's digits; blank text matches
// every row.
QList<TransferChoice> transferChoices(const SipService &service, const QString &typed,
                                      int limit = 6);

} // namespace screen
