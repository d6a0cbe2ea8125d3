#pragma once

#include <QString>

// A sound device as the engine lists it.
struct AudioDevice {
    int index = -1;
    QString name;
    int inputCount = 0;
    int outputCount = 0;

    bool operator==(const AudioDevice &) const = default;
};
