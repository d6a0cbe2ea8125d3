#pragma once
// The platform half of the password vault, kept free of Qt so that each
// platform's file builds with only that platform's headers.

#include <string>

namespace platform_vault {

#if defined(_WIN32)
// Resolves CryptProtectData, CryptUnprotectData and LocalFree. False with
// *error set when a library or function is missing.
bool load(std::string *error);
// Runs CryptProtectData (protect) or CryptUnprotectData on the bytes for the
// current Windows user. False with *error set on failure.
bool run(bool protect, const std::string &input, std::string *output, std::string *error);
#else
// What became of a request for the vault key. Only `found` and `created`
// come with a key; every other outcome leaves the keyring as it was.
enum class KeyOutcome {
    found,     // the stored key
    created,   // the keyring was open and held no key: a new one is stored
    noService, // no Secret Service answered on the session bus
    locked,    // the keyring stays locked: no unlock prompt could be shown
    dismissed, // the keyring stays locked: the user dismissed the unlock prompt
    damaged,   // a key item is there, but its value is not a vault key
    failed,    // anything else: no random bytes, the keyring refused an operation
};

// The user's 256-bit vault key from the desktop's Secret Service. A new key
// is made only when the default collection is unlocked and a search finds no
// key item at all. A locked keyring is asked to unlock once when mayPrompt,
// else it is `locked` with no prompt shown. Blocks on D-Bus (and on the user,
// while the unlock prompt is up): call it off the UI thread. *key is set for
// `found` and `created`, *error for the others.
KeyOutcome fetchOrCreateKey(std::string *key, std::string *error, bool mayPrompt = true);
#endif

} // namespace platform_vault
