#pragma once

#include "active_call.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The telephony service's calls in progress and what waits to be dialled.
struct ServiceCalls {
    QList<ActiveCall> calls; // in order of arrival
    std::optional<int> activeCallId;
    // A target kept until the line that places calls is registered.
    std::optional<QString> pendingDial;
    // A number for the dial field, not dialled.
    std::optional<QString> offeredNumber;
    bool ringing = false;
    // Calls this side ended (rejected, cancelled, hung up): their end code
    // describes our own action, not a failure to report.
    QSet<int> endedHere;
    // Between the first call of a run and the end of its last one.
    bool inCallRun = false;
};
