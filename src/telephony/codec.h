#pragma once

#include <QString>

// A codec as the engine lists it: "name/clock rate/channels" and its
// priority, 0 when disabled.
struct Codec {
    QString id;
    int priority = 0;

    // Shown on the codec screen, all read from "name/clock rate/channels".
    QString shortName() const;
    // "48 kHz", "16 kHz", "22.1 kHz"; empty when the rate is missing or not a number.
    QString sampleRate() const;
    // 1 when missing or not a number.
    int channels() const;
    // The rate, with " · stereo" for two or more channels.
    QString detail() const;
    bool enabled() const { return priority >= 1; }

    bool operator==(const Codec &) const = default;
};
