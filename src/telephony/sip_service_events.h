#pragma once
// Draining the engine's event queue and applying each event to the service
// (sip_service_events.cpp).

#include "sip_event.h"
#include "sip_ffi.h"

#include <QString>

// The other party of a new call: its address and display name apart from the
// engine where it gives them (a long name never pushes the address out of
// the event's text), else the event's name-address. A caller the engine
// gives no text for stays empty: the words for an unknown number are drawn in
// the UI's language, never kept with the call or its history row.
QString remoteOfNewCall(SipFfi *ffi, const SipEvent &event);

// A peer's text as it may go to the console: a line break or another
// control character in a caller's name would start a line of its own there.
QString printableForLog(const QString &text);
