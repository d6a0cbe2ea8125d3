#pragma once
// Do not disturb and call forwarding (sip_service_turn_away.cpp): the names in
// the preference store, and the checks on a forwarding target.

#include "l10n.h"
#include "service_turn_away.h"
#include "sip_account.h"

#include <QString>

#include <optional>

namespace stored_key {
inline const QString doNotDisturbAll = QStringLiteral("doNotDisturb");
inline const QString doNotDisturbLines = QStringLiteral("doNotDisturbLines");
inline const QString doNotDisturbForwards = QStringLiteral("doNotDisturbForwards");
inline const QString forwarding = QStringLiteral("forwarding");
inline const QString intercomLines = QStringLiteral("intercomLines");
} // namespace stored_key

namespace turn_away {
// true when target (a number, user@host or a SIP address) names the line
// itself: the same user, on the line's domain or without a domain.
bool pointsAtLine(const QString &target, const SipAccount &line);
// What is wrong with a forwarding target for this line; nullopt when it is
// usable or empty (off).
std::optional<TextKey> targetProblem(const QString &target, const SipAccount &line);
// The settings of every line as stored, and back; what cannot be read is
// left out.
QString forwardingToJson(const QHash<QString, LineForwarding> &all);
QHash<QString, LineForwarding> forwardingFromJson(const QString &text);
} // namespace turn_away
