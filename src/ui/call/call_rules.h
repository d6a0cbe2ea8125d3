#pragma once
// What the call panel and the ongoing-call bar show, as plain values taken
// from the service's state.

#include "l10n.h"

#include <QList>
#include <QString>

#include <optional>

class SipService;

namespace screen {

// Everything the call panel shows for the call in focus, and around it.
struct CallPanelView {
    struct Other {
        int id = -1;
        QString name;
        QString status;
    };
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
};
CallPanelView callPanelView(const SipService &service, AppLang lang);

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
