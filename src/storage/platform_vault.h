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
// The user's 256-bit vault key from the desktop's Secret Service, created and
// stored there on first use. Blocks on D-Bus: call it off the UI thread.
// False with *error set when there is no usable Secret Service.
bool fetchOrCreateKey(std::string *key, std::string *error);
#endif

} // namespace platform_vault
