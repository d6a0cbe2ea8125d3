#pragma once
// What the line's server tells besides calls (sip_service_watch.cpp): the
// voicemail waiting on each line, and the state of the colleagues' lines the
// user watches.

#include "line_status.h"
#include "service_lines.h"

#include <QString>

// The host a sip: or sips: address names, in lower case, without user, port,
// parameters or brackets; empty for anything else.
QString sipHostOf(const QString &address);
