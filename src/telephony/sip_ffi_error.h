#pragma once

#include <stdexcept>

// Loading the engine library or resolving one of its exports failed; what()
// carries the platform's error text.
class SipFfiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
