#pragma once

#include <QString>

// How a connected call's sound travels, as the engine last measured it. A
// negative figure is not known yet (the first reports arrive a few seconds
// into the call).
struct CallQuality {
    double lossPercent = -1;
    double jitterMs = -1;
    double roundTripMs = -1;
    QString codec; // empty: not known

    bool operator==(const CallQuality &) const = default;
};

enum class QualityLevel { unknown, good, fair, poor };

// Poor when loss is above 5 %, jitter above 60 ms or the round trip above
// 400 ms; fair above 1 %, 30 ms or 250 ms; good otherwise. Figures that are
// not known (negative, or not a number) do not count; unknown when none is
// known.
QualityLevel qualityLevel(const CallQuality &quality);
