// The owner of a loopback TCP socket on Linux, from the kernel's socket
// tables. Each row gives a socket's local and remote end, its state, the uid
// of its owner and its inode; addresses are printed as the hexadecimal value
// of the address word in memory order, ports as plain hexadecimal numbers.
#include "click_to_call_peer.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace click_to_call_peer {

namespace {

constexpr int stateEstablished = 1;
constexpr int stateListening = 10;

bool parseHex(std::string_view text, unsigned long *value) {
    if (text.empty() || text.size() > 8)
        return false;
    unsigned long v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        v = v * 16 + unsigned(digit);
    }
    *value = v;
    return true;
}

// "0100007F:4AF3" (tcp) or 32 hex digits and a port (tcp6). IPv6 ends other
// than IPv4-mapped ones cannot equal an IPv4 end and give false.
bool parseEnd(std::string_view text, Endpoint *end) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view address = text.substr(0, colon);
    unsigned long port = 0;
    if (!parseHex(text.substr(colon + 1), &port) || port > 0xFFFF)
        return false;
    unsigned long word = 0;
    if (address.size() == 8) {
        if (!parseHex(address, &word))
            return false;
    } else if (address.size() == 32) {
        unsigned long words[4];
        for (int i = 0; i < 4; ++i) {
            if (!parseHex(address.substr(std::size_t(i) * 8, 8), &words[i]))
                return false;
        }
        if (words[0] != 0 || words[1] != 0 || ntohl(std::uint32_t(words[2])) != 0xFFFF)
            return false;
        word = words[3];
    } else {
        return false;
    }
    end->address = ntohl(std::uint32_t(word));
    end->port = std::uint16_t(port);
    return true;
}

bool sameEnd(Endpoint a, Endpoint b) {
    return a.address == b.address && a.port == b.port;
}

std::string readFile(const char *path) {
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Splits the first ten fields of a table line; false for a shorter line.
bool splitFields(std::string_view line, std::string_view (&fields)[10]) {
    int count = 0;
    while (count < 10) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        line = line.substr(start);
        const std::size_t stop = line.find(' ');
        fields[count++] = line.substr(0, stop);
        line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
    }
    return count == 10;
}

// Calls f(fields) for each row of a table text, the column titles left out.
// sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
template <typename F> void forEachRow(std::string_view table, F f) {
    bool header = true;
    while (!table.empty()) {
        const std::size_t newline = table.find('\n');
        const std::string_view line = table.substr(0, newline);
        table = newline == std::string_view::npos ? std::string_view() : table.substr(newline + 1);
        if (header) {
            header = false;
            continue;
        }
        std::string_view fields[10];
        if (splitFields(line, fields) && f(fields))
            return;
    }
}

bool parseDecimal(std::string_view text, unsigned long *value) {
    if (text.empty())
        return false;
    const std::string copy(text);
    char *end = nullptr;
    *value = std::strtoul(copy.c_str(), &end, 10);
    return *end == '\0';
}

// A listening socket's local address that takes connections to 127.0.0.1.
bool takesLoopback(std::string_view address) {
    return address == "0100007F" || address == "00000000" ||
           address == "00000000000000000000000000000000" ||
           address == "0000000000000000FFFF00000100007F";
}

} // namespace

std::optional<TableRow> findRow(std::string_view table, Endpoint self, Endpoint other) {
    std::optional<TableRow> found;
    forEachRow(table, [&](const std::string_view(&fields)[10]) {
        Endpoint local, remote;
        if (!parseEnd(fields[1], &local) || !parseEnd(fields[2], &remote))
            return false;
        if (!sameEnd(local, self) || !sameEnd(remote, other))
            return false;
        unsigned long state = 0;
        TableRow row;
        if (!parseHex(fields[3], &state) || !parseDecimal(fields[7], &row.uid) ||
            !parseDecimal(fields[9], &row.inode))
            return false;
        row.state = int(state);
        found = row;
        return true;
    });
    return found;
}

std::vector<unsigned long> listenerOwners(std::string_view table, std::uint16_t port) {
    std::vector<unsigned long> owners;
    forEachRow(table, [&](const std::string_view(&fields)[10]) {
        const std::string_view local = fields[1];
        const std::size_t colon = local.find(':');
        unsigned long localPort = 0;
        unsigned long state = 0;
        unsigned long uid = 0;
        if (colon == std::string_view::npos || !parseHex(local.substr(colon + 1), &localPort) ||
            localPort != port || !parseHex(fields[3], &state) || int(state) != stateListening ||
            !takesLoopback(local.substr(0, colon)) || !parseDecimal(fields[7], &uid))
            return false;
        owners.push_back(uid);
        return false;
    });
    return owners;
}

Owner judge(const std::optional<TableRow> &row, unsigned long uid) {
    if (!row || (row->inode == 0 && row->state != stateEstablished))
        return Owner::unknown;
    return row->uid == uid ? Owner::currentUser : Owner::otherUser;
}

Owner ownerOf(Endpoint self, Endpoint other) {
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::optional<TableRow> row = findRow(readFile(path), self, other);
        if (row)
            return judge(row, geteuid());
    }
    return Owner::unknown;
}

bool listenerOwnedByCurrentUser(std::uint16_t port) {
    std::vector<unsigned long> owners;
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::vector<unsigned long> found = listenerOwners(readFile(path), port);
        owners.insert(owners.end(), found.begin(), found.end());
    }
    if (owners.empty())
        return false;
    for (unsigned long uid : owners) {
        if (uid != geteuid())
            return false;
    }
    return true;
}

} // namespace click_to_call_peer
