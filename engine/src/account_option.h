// A line's network settings as torvi_account_set_option takes them: which
// key, and whether its value is one the key takes. Kept apart from liblinphone
// so that the stand-in engine refuses exactly what the engine refuses, and so
// that the rules can be tested on their own.
#pragma once

#include <cstdint>
#include <string>

namespace torvi {

enum class AccountOptionKey {
    outboundProxy,
    authUser,
    expires,
    stunServer,
    ice,
    turn,
    turnUser,
    turnPassword,
    keepAlive,
};

struct AccountOption {
    AccountOptionKey key = AccountOptionKey::outboundProxy;
    std::string text; // the value as given (texts, addresses)
    int number = 0;   // the value of the numeric and on/off keys
};

// 0 with *option filled, TORVI_RESULT_UNKNOWN_OPTION for a key that is not
// one of them (or null), TORVI_RESULT_OPTION_REFUSED for a value the key does
// not take (null, longer than TORVI_MAX_OPTION_LENGTH, out of range, not an
// address of the expected form).
int32_t parseAccountOption(const char *key, const char *value, AccountOption *option);

// The key's name, for the log.
const char *accountOptionName(AccountOptionKey key);

} // namespace torvi
