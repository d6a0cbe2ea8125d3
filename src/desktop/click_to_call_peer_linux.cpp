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

} // namespace

std::optional<TableRow> findRow(std::string_view table, Endpoint self, Endpoint other) {
    bool header = true;
    while (!table.empty()) {
        const std::size_t newline = table.find('\n');
        std::string_view line = table.substr(0, newline);
        table = newline == std::string_view::npos ? std::string_view() : table.substr(newline + 1);
        if (header) { // the column titles
            header = false;
            continue;
        }
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        std::string_view fields[10];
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
        if (count < 10)
            continue;
        Endpoint local, remote;
        if (!parseEnd(fields[1], &local) || !parseEnd(fields[2], &remote))
            continue;
        if (!sameEnd(local, self) || !sameEnd(remote, other))
            continue;
        unsigned long state = 0;
        if (!parseHex(fields[3], &state))
            continue;
        const std::string uid(fields[7]);
        const std::string inode(fields[9]);
        char *uidEnd = nullptr;
        char *inodeEnd = nullptr;
        TableRow row;
        row.state = int(state);
        row.uid = std::strtoul(uid.c_str(), &uidEnd, 10);
        row.inode = std::strtoul(inode.c_str(), &inodeEnd, 10);
        if (uid.empty() || *uidEnd != '\0' || inode.empty() || *inodeEnd != '\0')
            continue;
        return row;
    }
    return std::nullopt;
}

bool attributable(const TableRow &row) {
    return row.inode != 0 || row.state == stateEstablished;
}

bool ownedByCurrentUser(Endpoint self, Endpoint other) {
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const std::string table = readFile(path);
        const std::optional<TableRow> row = findRow(table, self, other);
        if (row)
            return attributable(*row) && row->uid == geteuid();
    }
    return false;
}

} // namespace click_to_call_peer
