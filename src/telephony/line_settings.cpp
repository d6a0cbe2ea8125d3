/*
 * Maps the line settings between stored forms and enums; both transport directions share
 * transportName, so the names cannot drift apart.
 */
#include "line_settings.h"

#include <algorithm>

namespace LineSettings {

QString transportName(Transport transport) {
    switch (transport) {
    case Transport::tcp:
        return QStringLiteral("tcp");
    case Transport::tls:
        return QStringLiteral("tls");
    case Transport::udp:
        break;
    }
    return QStringLiteral("udp");
}

std::optional<Transport> transportNamed(const QString &name) {
    for (Transport t : {Transport::udp, Transport::tcp, Transport::tls}) {
        if (name == transportName(t))
            return t;
    }
    return std::nullopt;
}

SrtpMode srtpModeOf(double stored) {
    // Clamped while still a double, since casting an out-of-range double to int is undefined.
    return SrtpMode(int(std::clamp(stored, double(TORVI_SRTP_OFF), double(TORVI_SRTP_MANDATORY))));
}

} // namespace LineSettings
