#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// How an incoming call was turned away by the phone itself, without ringing:
// stored as this number.
enum class TurnedAway { no = 0, doNotDisturb = 1, forwarded = 2 };

// One row of the call history.
struct CallLogEntry {
    std::optional<qint64> id;
    QString number;
    QString remote;
    bool incoming = false;
    bool answered = false;
    QDateTime startedAt;
    int durationSec = 0;
    QString accountTitle;
    std::optional<QString> recordingPath;
    int endCode = 0;
    TurnedAway turnedAway = TurnedAway::no;
    QString forwardedTo; // where a forwarded call was sent
};
