#pragma once

#include <QString>

// A sound device as the engine lists it.
struct AudioDevice {
    int index = -1;
    QString name;
    int inputCount = 0;
    int outputCount = 0;
    // The sound server's name for it, stable across runs and plugging; empty
    // for the system default and where the engine cannot tell.
    QString identity;

    bool operator==(const AudioDevice &) const = default;
};
