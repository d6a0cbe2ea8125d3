/*
 * Grades a call by its worst known figure, testing the poor limits before the fair ones.
 */
#include "call_quality.h"

#include <cmath>

namespace {

// NaN and infinity count as unknown, just like the negative defaults.
bool known(double figure) {
    return std::isfinite(figure) && figure >= 0;
}

// Whether a known figure is above the limit; an unknown one never is.
bool above(double figure, double limit) {
    return known(figure) && figure > limit;
}

} // namespace

QualityLevel qualityLevel(const CallQuality &quality) {
    if (!known(quality.lossPercent) && !known(quality.jitterMs) && !known(quality.roundTripMs))
        return QualityLevel::unknown;
    // One figure is enough: 0 % loss with 70 ms jitter is poor.
    if (above(quality.lossPercent, 5) || above(quality.jitterMs, 60) ||
        above(quality.roundTripMs, 400))
        return QualityLevel::poor;
    if (above(quality.lossPercent, 1) || above(quality.jitterMs, 30) ||
        above(quality.roundTripMs, 250))
        return QualityLevel::fair;
    return QualityLevel::good;
}
