#pragma once

#include "call_quality.h"

#include <QtGlobal>

#include <optional>

// Decides when a call's poor connection is worth one notice: once it has been
// poor for 10 s on end, and then not again during the call until it has been
// better (fair or good) for 30 s on end. A tick with nothing measured breaks
// either run.
class PoorQualityWatch {
public:
    static constexpr qint64 poorFor = 10'000;      // ms
    static constexpr qint64 recoveredFor = 30'000; // ms

    // The level at time nowMs (any steadily rising clock); true when the
    // notice is to be shown now.
    bool update(QualityLevel level, qint64 nowMs);

private:
    std::optional<qint64> poorSince;
    std::optional<qint64> betterSince;
    bool shown = false;
};
