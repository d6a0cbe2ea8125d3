#pragma once
// The enumerated settings of a line, one shape each from the editor to the
// engine: the transport (stored as its name) and the media encryption
// (stored as its number, which is the engine's own, torvi_sip.h). QML reads
// them as LineSettings.Transport and LineSettings.SrtpMode.

#include "torvi_sip.h"

#include <QObject>
#include <QString>

#include <optional>

namespace LineSettings {
Q_NAMESPACE

enum class Transport { udp, tcp, tls };
Q_ENUM_NS(Transport)

enum class SrtpMode {
    disabled = TORVI_SRTP_OFF,
    optional = TORVI_SRTP_OPTIONAL,
    mandatory = TORVI_SRTP_MANDATORY,
};
Q_ENUM_NS(SrtpMode)

// The name a transport is stored under and handed to the engine: "udp",
// "tcp", "tls".
QString transportName(Transport transport);
// The transport of a stored name (case as stored); none for any other text.
std::optional<Transport> transportNamed(const QString &name);
// The mode of a stored number, clamped to the modes there are.
SrtpMode srtpModeOf(double stored);

} // namespace LineSettings

using LineSettings::SrtpMode;
using LineSettings::Transport;
