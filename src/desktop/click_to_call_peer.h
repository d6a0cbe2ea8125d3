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

// Who holds a socket, as far as the system tells.
enum class Owner {
    currentUser,
    otherUser,
    // Nobody can be named: no such socket, or its process has let go of it
    // (a sender that wrote and closed before its connection was accepted).
    unknown,
};

// The holder of the TCP socket whose own end is `self` and other end `other`.
// Anything that cannot be established (the socket is gone, the table or the
// process cannot be read) gives unknown, or otherUser where the process
// cannot be looked into.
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

// What a row (or its absence) says about the socket's holder, for the user
// `uid`. A row names its owner while a process holds the socket or the
// connection is established; sockets that only linger after their process
// closed them show no owner.
Owner judge(const std::optional<TableRow> &row, unsigned long uid);

// The owners of the listening sockets of a table text that take connections
// to 127.0.0.1:port (bound to it, to any address, or to their IPv6 forms).
std::vector<unsigned long> listenerOwners(std::string_view table, std::uint16_t port);
#endif

} // namespace click_to_call_peer
