#pragma once

#include <stdexcept>

// A statement failed; what() names the SQL and the driver's error.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
