#pragma once

#include "active_call.h"

#include <QHash>
#include <QSet>
#include <QString>

// Where a line sends its incoming calls on, each target a number on the
// line's server or a SIP address; an empty target is off.
struct LineForwarding {
    QString always;   // every call, without ringing
    QString busy;     // while another call is in progress
    QString noAnswer; // once it rang noAnswerSeconds unanswered
    int noAnswerSeconds = 20;

    bool operator==(const LineForwarding &) const = default;
};

// The limits of the wait before an unanswered call is forwarded.
namespace ForwardingLimits {
inline constexpr int minSeconds = 1;
inline constexpr int maxSeconds = 300;
} // namespace ForwardingLimits

// Do not disturb and forwarding: incoming calls the phone turns away itself.
struct ServiceTurnAway {
    bool doNotDisturbAll = false;
    QSet<QString> doNotDisturbLines; // line uids
    // During do not disturb, a call goes to the line's forwarding target
    // (when busy, else unanswered) instead of being answered busy.
    bool doNotDisturbForwards = false;
    QHash<QString, LineForwarding> forwarding; // by line uid
    // Calls turned away before they rang: kept until the engine reports
    // their end, which leaves their history row.
    QHash<int, ActiveCall> turnedAway;
    // Lines that answer at once when their server asks (line uids).
    QSet<QString> intercomLines;
    // Calls that asked to be answered, through their line's server: the
    // seconds to wait, until their incoming-call event.
    QHash<int, int> answerAsked;
};
