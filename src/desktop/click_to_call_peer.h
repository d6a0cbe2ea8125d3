#pragma once
// Which user a loopback TCP connection's other end belongs to. Kept free of Qt
// so that each platform's file builds with only that platform's headers.

#include <cstdint>
#if !defined(_WIN32)
#include <optional>
#include <string_view>
#endif

namespace click_to_call_peer {

// One end of an IPv4 TCP connection; address and port in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// True when the TCP socket whose own end is `self` and whose other end is
// `other` is held by a process of the user this program runs as. Anything
// that cannot be established (the socket is gone, the table or the process
// cannot be read) gives false.
bool ownedByCurrentUser(Endpoint self, Endpoint other);

#if !defined(_WIN32)
// One row of the kernel's socket table (/proc/net/tcp or /proc/net/tcp6).
struct TableRow {
    int state = 0;           // 1 established, 6 time-wait, 10 listening, ...
    unsigned long uid = 0;   // owner of the socket
    unsigned long inode = 0; // 0 when no process holds the socket any more
};

// The row of a table text whose local end is `self` and remote end is
// `other`. IPv4-mapped IPv6 rows of tcp6 match their IPv4 ends.
std::optional<TableRow> findRow(std::string_view table, Endpoint self, Endpoint other);

// Whether a row can be attributed to a user: a socket that a process still
// holds, or a connection that is established (a connection waiting to be
// accepted belongs to the listener's owner). Sockets that only linger after
// their process closed them show no owner.
bool attributable(const TableRow &row);
#endif

} // namespace click_to_call_peer
