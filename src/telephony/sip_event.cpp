/*
 * Writes an event as one line of readable text.
 */
#include "sip_event.h"

QString SipEvent::toString() const {
    // The text goes in last, so a %1 inside it stays literal.
    return QStringLiteral("SipEvent(type: %1, id: %2, state: %3, code: %4, text: %5)")
        .arg(int(type))
        .arg(id)
        .arg(state)
        .arg(code)
        .arg(text);
}
