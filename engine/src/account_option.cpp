/*
 * Turns a key and value given as C strings into a checked AccountOption, or says which of the two
 * was refused. parseAccountOption finds the key in one fixed table, bounds the value's length,
 * then applies that key's rule through the small predicates. The address checks build on each
 * other: proxyAddress strips its scheme and parameter and leaves the rest to hostPort, which has
 * wholeNumber check the port. No state is kept between calls.
 */
#include "account_option.h"

#include "torvi_sip.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace torvi {

namespace {

struct KeyName {
    AccountOptionKey key;
    const char *name;
};

// Both lookups read this table. A new key needs a row here and a case in parseAccountOption's
// switch, without which its values are refused.
constexpr KeyName keyNames[] = {
    {AccountOptionKey::outboundProxy, "outbound_proxy"},
    {AccountOptionKey::authUser, "auth_user"},
    {AccountOptionKey::expires, "expires"},
    {AccountOptionKey::stunServer, "stun_server"},
    {AccountOptionKey::ice, "ice"},
    {AccountOptionKey::turn, "turn"},
    {AccountOptionKey::turnUser, "turn_user"},
    {AccountOptionKey::turnPassword, "turn_password"},
    {AccountOptionKey::keepAlive, "keepalive"},
};

// Digits only, no sign, no leading blank; the value within low..high.
bool wholeNumber(std::string_view text, int low, int high, int *out) {
    // Nine digits stay below 1,000,000,000, so neither the sum nor the cast to int can overflow.
    // Leading zeros count: "060" gives 60, but ten digits are refused whatever their value.
    if (text.empty() || text.size() > 9)
        return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool hostChar(char c) {
    // isalnum is undefined for negative values, which bytes above 0x7f are where char is signed;
    // hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// host[:port] with a DNS name or IPv4 address, or [v6][:port]; port 1..65535.
bool hostPort(std::string_view text) {
    // The 6 leaves room for a colon and five port digits.
    if (text.empty() || text.size() > TORVI_MAX_DOMAIN_LENGTH + 6)
        return false;
    std::string_view rest;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        // At least two characters must stand between the brackets: "[::]" has close at 3 and just
        // passes.
        if (close == std::string_view::npos || close < 3)
            return false;
        for (char c : text.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return false;
        rest = text.substr(close + 1);
    } else {
        const std::size_t colon = text.find(':');
        // Without a colon the whole text is the host. An unbracketed "fe80::1" splits into "fe80"
        // and "::1", and fails because ":1" is no port number.
        const std::string_view host = text.substr(0, colon);
        if (host.empty() || host.size() > TORVI_MAX_DOMAIN_LENGTH)
            return false;
        for (char c : host)
            if (!hostChar(c))
                return false;
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (rest.empty())
        return true;
    int port = 0;
    return rest.front() == ':' && wholeNumber(rest.substr(1), 1, 65535, &port);
}

// sip:host[:port][;transport=udp|tcp|tls]: nothing else, no user part.
bool proxyAddress(std::string_view text) {
    constexpr std::string_view scheme = "sip:";
    if (text.size() <= scheme.size() || text.substr(0, scheme.size()) != scheme)
        return false;
    text.remove_prefix(scheme.size());
    const std::size_t semicolon = text.find(';');
    // A user part fails here, since hostChar does not take '@'.
    if (!hostPort(text.substr(0, semicolon)))
        return false;
    if (semicolon == std::string_view::npos)
        return true;
    const std::string_view parameter = text.substr(semicolon + 1);
    return parameter == "transport=udp" || parameter == "transport=tcp" ||
           parameter == "transport=tls";
}

// A name for authentication: printable, no blanks or quotes that would break
// the header it goes into.
bool plainName(std::string_view text) {
    if (text.size() > TORVI_MAX_USER_LENGTH)
        return false;
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass instead of comparing as negative. An
        // empty name passes too.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7f || c == '"' || c == '\\')
            return false;
    }
    return true;
}

bool noControls(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

} // namespace

int32_t parseAccountOption(const char *key, const char *value, AccountOption *option) {
    if (!key)
        return TORVI_RESULT_UNKNOWN_OPTION;
    const KeyName *found = nullptr;
    for (const KeyName &k : keyNames)
        if (std::strcmp(k.name, key) == 0)
            found = &k;
    if (!found)
        return TORVI_RESULT_UNKNOWN_OPTION;
    // Must come before the string_view, which needs a non-null, terminated string. strnlen stops
    // one byte past the limit, however long the value is.
    if (!value || strnlen(value, TORVI_MAX_OPTION_LENGTH + 1) > TORVI_MAX_OPTION_LENGTH)
        return TORVI_RESULT_OPTION_REFUSED;
    const std::string_view text(value);
    AccountOption parsed;
    parsed.key = found->key;
    parsed.text = value;
    bool good = false;
    switch (found->key) {
    case AccountOptionKey::outboundProxy:
        good = text.empty() || proxyAddress(text);
        break;
    case AccountOptionKey::authUser:
    case AccountOptionKey::turnUser:
        good = plainName(text);
        break;
    case AccountOptionKey::turnPassword:
        good = text.size() <= TORVI_MAX_PASSWORD_LENGTH && noControls(text);
        break;
    case AccountOptionKey::expires:
        good = wholeNumber(text, 60, 86400, &parsed.number);
        break;
    case AccountOptionKey::stunServer:
        good = text.empty() || hostPort(text);
        break;
    case AccountOptionKey::ice:
    case AccountOptionKey::turn:
        // wholeNumber alone would take "01" as 1; the size check leaves just "0" and "1".
        good = wholeNumber(text, 0, 1, &parsed.number) && text.size() == 1;
        break;
    case AccountOptionKey::keepAlive:
        good = wholeNumber(text, 0, 3600, &parsed.number);
        break;
    }
    if (!good)
        return TORVI_RESULT_OPTION_REFUSED;
    // A null option checks the pair without storing it; on refusal the caller's option stays
    // untouched.
    if (option)
        *option = std::move(parsed);
    return TORVI_RESULT_OK;
}

const char *accountOptionName(AccountOptionKey key) {
    for (const KeyName &k : keyNames)
        if (k.key == key)
            return k.name;
    return "?";
}

} // namespace torvi
