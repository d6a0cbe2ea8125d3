/*
 * Plain data without logic; id and recordingPath are optional so that a missing value differs from
 * 0 or empty text.
 */
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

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
};
