#pragma once

#include <QString>

// One engine event, copied out of the engine's record.
struct SipEvent {
    int type = 0; // 1 registration, 2 call state, 3 incoming call
    int id = 0;
    int state = 0;
    int code = 0;
    int accountId = 0;
    QString text;

    QString toString() const;
};
