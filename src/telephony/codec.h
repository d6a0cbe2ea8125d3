#pragma once

#include <QString>

// A codec as the engine lists it: "name/clock rate/channels" and its
// priority, 0 when disabled.
struct Codec {
    QString id;
    int priority = 0;

    // The media type as the engine lists it: the "name" of the id.
    QString mimeType() const;
    // Shown on the codec screen, all read from "name/clock rate/channels":
    // the codec's name as written by its standard ("Opus", "G.722").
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

// The name of a codec's media type as written by its standard ("opus" ->
// "Opus", "G722" -> "G.722", "AMR-WB"), whatever the case it is listed in; a
// type without a known name as given.
QString codecDisplayName(const QString &mimeType);
