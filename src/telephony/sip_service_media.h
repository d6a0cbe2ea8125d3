#pragma once
// Audio devices and the codec order (sip_service_media.cpp).

#include "audio_device.h"
#include "service_media.h"

#include <QList>
#include <QString>

#include <optional>

namespace stored_key {
// The codecs in order of preference, each with whether it is enabled.
inline const QString codecOrder = QStringLiteral("codecOrder");
} // namespace stored_key

struct DefaultCodec {
    const char *id;
    int priority;
};
// The built-in preference, used while nothing is stored.
inline constexpr DefaultCodec defaultCodecs[] = {
    {"opus/48000/2", 250}, {"G722/16000/1", 240}, {"PCMA/8000/1", 230}, {"PCMU/8000/1", 220}};

// The index of the device with that identity in the list, taking only a
// device of that direction; nullopt when it is not there.
std::optional<int> deviceIndexOf(const QList<AudioDevice> &devices, const QString &identity,
                                 bool wantInput);
// The identity of the device at that index; empty when there is none.
QString deviceIdentityOf(const QList<AudioDevice> &devices, int index);
