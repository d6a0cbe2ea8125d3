/*
 * Turns quality readings into single notices by timing the current poor or better run; at most one
 * start time is set.
 */
#include "poor_quality_watch.h"

bool PoorQualityWatch::update(QualityLevel level, qint64 nowMs) {
    switch (level) {
    case QualityLevel::poor:
        betterSince.reset();
        if (!poorSince)
            poorSince = nowMs;
        if (!shown && nowMs - *poorSince >= poorFor) {
            shown = true;
            return true;
        }
        return false;
    case QualityLevel::good:
    case QualityLevel::fair:
        poorSince.reset();
        if (shown) {
            if (!betterSince)
                betterSince = nowMs;
            if (nowMs - *betterSince >= recoveredFor) {
                shown = false;
                betterSince.reset();
            }
        }
        return false;
    case QualityLevel::unknown:
        // shown stays as it is, so a gap in measuring neither re-arms the notice nor counts
        // towards recovery.
        poorSince.reset();
        betterSince.reset();
        return false;
    }
    return false;
}
