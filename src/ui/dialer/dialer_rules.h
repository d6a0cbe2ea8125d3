#pragma once
// The dialer's rules, as plain functions over the service's state;
// DialerState is what the dialer page reads.

#include "l10n.h"

#include <QString>

class SipService;

namespace screen {

// The dialer's notice under the number field; empty with a registered line.
// Without a line: how to add one. When the selected line failed to register
// or waits for the keyring: its name and why, in lang. Otherwise "No account
// connected".
QString dialerNotice(const SipService &service, AppLang lang);

} // namespace screen
