#pragma once

#include "engine_codes.h"

#include <QString>

// What a watched number's line is doing, and who calls it while it rings.
struct LineStatus {
    LineActivity activity = LineActivity::unknown;
    QString caller;
    bool operator==(const LineStatus &) const = default;
};
