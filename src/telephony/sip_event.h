#pragma once

#include "engine_codes.h"

#include <QString>

// One engine event, copied out of the engine's record.
struct SipEvent {
    EventType type = EventType::registration;
    int id = 0;
    int state = 0;
    int code = 0;
    int accountId = 0;
    QString text;

    QString toString() const;
};
