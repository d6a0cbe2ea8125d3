#pragma once

#include <stdexcept>

// The platform's protection facility is missing or refused its work; what()
// carries the reason.
class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
