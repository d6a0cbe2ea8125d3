#pragma once

#include "call_log_entry.h"
#include "call_quality.h"
#include "engine_codes.h"
#include "poor_quality_watch.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// One call in progress, as the telephony service holds it.
struct ActiveCall {
    int id = -1;
    bool incoming = false;
    QString remote;
    QString accountTitle;
    CallState state = CallState::calling;
    bool muted = false;
    bool held = false;
    bool recording = false;
    bool transferring = false;
    bool inConference = false;
    std::optional<QString> recordingPath;
    std::optional<QDateTime> connectedAt;
    QDateTime startedAt = QDateTime::currentDateTime();
    // The engine's last figures while connected, and whether they have
    // earned the poor-connection notice.
    CallQuality quality;
    PoorQualityWatch poorWatch;
    // Turned away by the phone (do not disturb, forwarded), and where to.
    TurnedAway turnedAway = TurnedAway::no;
    QString forwardedTo;

    bool isConfirmed() const { return state == CallState::confirmed; }
    // An incoming call that is still offered to us.
    bool isRingingIn() const { return incoming && isRinging(state); }

    // Zero until the call connects, then the time since it connected.
    std::chrono::milliseconds duration() const {
        if (!connectedAt)
            return std::chrono::milliseconds{0};
        return std::chrono::milliseconds{connectedAt->msecsTo(QDateTime::currentDateTime())};
    }
};
