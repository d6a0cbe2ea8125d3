#pragma once

#include "audio_device.h"
#include "codec.h"

#include <QList>
#include <QString>

#include <optional>

// The telephony service's sound: the audio devices, the chosen ones, the
// codec order and the sound files it plays.
struct ServiceMedia {
    int captureDevice = -1;
    int playbackDevice = -1;
    int ringDevice = -1;
    // The chosen devices by the sound server's names; empty: the system
    // default (or a profile from before devices had names). A chosen
    // device that is unplugged keeps its name here while its index above
    // is -1, and is taken again when it comes back.
    QString captureIdentity;
    QString playbackIdentity;
    QString ringIdentity;
    QList<AudioDevice> audioDevices;
    QList<AudioDevice> ringDevices;
    QList<Codec> codecs;
    std::optional<QString> ringtonePath;
    std::optional<QString> callStartSoundPath;
    std::optional<QString> callEndSoundPath;
};
