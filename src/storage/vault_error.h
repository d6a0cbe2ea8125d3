#pragma once

#include <stdexcept>
#include <string>

// The platform's protection facility is missing or refused its work; what()
// carries the reason and cause() what the user can do about it.
class VaultError : public std::runtime_error {
public:
    enum class Cause {
        other,         // nothing the user is told beyond the console line
        keyringLocked, // the keyring holding the vault key stays locked
        keyDamaged,    // the vault key in the keyring is not a key
    };

    explicit VaultError(const std::string &what, Cause cause = Cause::other)
        : std::runtime_error(what), why(cause) {}

    Cause cause() const { return why; }

private:
    Cause why;
};
