#pragma once

#include "password_vault.h"
#include "service_text.h"

#include <QString>

#include <optional>

// What the telephony service's banner shows until the user closes it.
struct ServiceNotices {
    ServiceText lastError;
    // Why the lines' passwords could not be read.
    KeyringProblem keyringProblem = KeyringProblem::none;
    bool keyringProblemShown = false; // once per run
    // The copy of a preference file that could not be read.
    std::optional<QString> keptPreferences;
};
