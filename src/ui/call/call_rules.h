#pragma once
// What the call panel and the ongoing-call bar show, as plain values taken
// from the service's state.

#include "call_quality.h"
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

} // namespace screen
