#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// Invite-state numbers as the engine reports them.
namespace CallState {
constexpr int calling = 1;
constexpr int incoming = 2;
constexpr int early = 3;
constexpr int connecting = 4;
constexpr int confirmed = 5;
constexpr int disconnected = 6;

// Calling, incoming or early: the call rings or is being dialled.
constexpr bool isRinging(int state) {
    return state == calling || state == incoming || state == early;
}
} // namespace CallState

// One call in progress, as the telephony service holds it.
struct ActiveCall {
    int id = -1;
    bool incoming = false;
    QString remote;
    QString accountTitle;
    int state = CallState::calling;
    bool muted = false;
    bool held = false;
    bool recording = false;
    bool transferring = false;
    bool inConference = false;
    std::optional<QString> recordingPath;
    std::optional<QDateTime> connectedAt;
    QDateTime startedAt = QDateTime::currentDateTime();

    bool isConfirmed() const { return state == CallState::confirmed; }
    // An incoming call that is still offered to us.
    bool isRingingIn() const { return incoming && CallState::isRinging(state); }

    // Zero until the call connects, then the time since it connected.
    std::chrono::milliseconds duration() const {
        if (!connectedAt)
            return std::chrono::milliseconds{0};
        return std::chrono::milliseconds{connectedAt->msecsTo(QDateTime::currentDateTime())};
    }
};
