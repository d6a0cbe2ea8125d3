#pragma once
// Which user a loopback TCP connection's other end belongs to. Kept free of Qt
// so that each platform's file builds with only that platform's headers.

#include <cstdint>
#if !defined(_WIN32)
#include <optional>
#include <string_view>
#include <vector>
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

// Who holds a socket, as far as the system tells.
enum class Owner {
    currentUser,
    otherUser,
    // Nobody can be named: no such socket, or its process has let go of it
    // (a sender that wrote and closed before its connection was accepted).
    unknown,
};

// The holder of the TCP socket whose own end is `self` and other end `other`.
Owner ownerOf(Endpoint self, Endpoint other);

// True when something listens on the loopback port and every listening
// socket that takes connections to 127.0.0.1 there is held by this user.
// The listener's side of a connection is no witness: until the listener has
// accepted it, that socket belongs to no process, and kernels before 6.17
// show it with uid 0.
bool listenerOwnedByCurrentUser(std::uint16_t port);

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

// What a row (or its absence) says about the socket's holder, for the user
// `uid`.
Owner judge(const std::optional<TableRow> &row, unsigned long uid);

// The owners of the listening sockets of a table text that take connections
// to 127.0.0.1:port (bound to it, to any address, or to their IPv6 forms).
std::vector<unsigned long> listenerOwners(std::string_view table, std::uint16_t port);
#endif

} // namespace click_to_call_peer
