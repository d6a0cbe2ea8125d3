// The Windows owner lookup of the click-to-call listener against the real TCP
// owner table: built with the cross compiler and run under Wine by the test
// command.
//
// What Wine cannot show: every process under Wine runs as the one Windows
// user, so a connection of another user cannot be made here; and Wine keeps
// sockets in its server process, naming a process as a socket's owner only
// once that process has read or written through it itself. The sender of a
// click-to-call line has written its line before the listener asks, so its
// end is named; a listening socket never is, and listenerOwnedByCurrentUser
// cannot find our own listener under Wine.

#include "click_to_call_peer.h"

#include "windows/case_table.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <string>

using click_to_call_peer::Endpoint;
using click_to_call_peer::Owner;

namespace {

const char *name(Owner owner) {
    switch (owner) {
    case Owner::currentUser:
        return "current user";
    case Owner::otherUser:
        return "other user";
    case Owner::unknown:
        return "unknown";
    }
    return "?";
}

std::string expect(Owner seen, Owner wanted) {
    return seen == wanted ? std::string() : std::string("gave ") + name(seen);
}

Endpoint endpointOf(SOCKET s, bool remote) {
    sockaddr_in address{};
    int size = sizeof address;
    const int rc = remote ? getpeername(s, reinterpret_cast<sockaddr *>(&address), &size)
                          : getsockname(s, reinterpret_cast<sockaddr *>(&address), &size);
    if (rc != 0)
        return {};
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

SOCKET listenOnLoopback() {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(s, 4) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

SOCKET connectTo(Endpoint to) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(to.address);
    address.sin_port = htons(to.port);
    if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// A listener and one accepted connection to it, as the click-to-call
// listener sees a sender.
struct Connection {
    SOCKET listener = INVALID_SOCKET;
    SOCKET sender = INVALID_SOCKET;
    SOCKET accepted = INVALID_SOCKET;
    Endpoint listening, senderEnd, ourEnd;

    Connection() {
        listener = listenOnLoopback();
        listening = endpointOf(listener, false);
        sender = connectTo(listening);
        accepted = accept(listener, nullptr, nullptr);
        senderEnd = endpointOf(accepted, true);
        ourEnd = endpointOf(accepted, false);
        // The sender writes its line before the listener looks it up.
        char byte = 0;
        if (send(sender, "1", 1, 0) != 1 || recv(accepted, &byte, 1, 0) != 1)
            senderEnd = {};
    }
    ~Connection() {
        for (SOCKET s : {accepted, sender, listener})
            if (s != INVALID_SOCKET)
                closesocket(s);
    }
    bool made() const { return accepted != INVALID_SOCKET && senderEnd.port != 0; }
};

// The sender in a process of its own: the child connects to the port and
// holds the connection until its input closes.
PROCESS_INFORMATION startSender(std::uint16_t port, HANDLE *input) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    CreatePipe(&read, &write, &inherit, 0);
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command = std::string("\"") + path + "\" sender " + std::to_string(port);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
        process = {};
    CloseHandle(read);
    *input = write;
    return process;
}

int runSender(std::uint16_t port) {
    const SOCKET s = connectTo({INADDR_LOOPBACK, port});
    if (s == INVALID_SOCKET || send(s, "1", 1, 0) != 1)
        return 2;
    char byte = 0;
    DWORD got = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr); // until closed
    closesocket(s);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        std::printf("0 passed, 1 failed (no Winsock)\n");
        return 1;
    }
    if (argc == 3 && std::string(argv[1]) == "sender")
        return runSender(std::uint16_t(std::atoi(argv[2])));

    using windows_cases::Case;
    const int failed = windows_cases::runCases(
        "peer",
        {
            Case{"our own sender's end is held by us",
                 [] {
                     const Connection c;
                     if (!c.made())
                         return std::string("no loopback connection");
                     return expect(click_to_call_peer::ownerOf(c.senderEnd, c.ourEnd),
                                   Owner::currentUser);
                 }},
            Case{"a sender in another process of ours is held by us",
                 [] {
                     const SOCKET listener = listenOnLoopback();
                     const Endpoint listening = endpointOf(listener, false);
                     HANDLE input = nullptr;
                     const PROCESS_INFORMATION child = startSender(listening.port, &input);
                     if (!child.hProcess) {
                         closesocket(listener);
                         return std::string("the sender did not start");
                     }
                     const SOCKET accepted = accept(listener, nullptr, nullptr);
                     char line = 0;
                     const bool wrote = recv(accepted, &line, 1, 0) == 1;
                     const Owner owner = click_to_call_peer::ownerOf(endpointOf(accepted, true),
                                                                     endpointOf(accepted, false));
                     CloseHandle(input);
                     WaitForSingleObject(child.hProcess, 10000);
                     CloseHandle(child.hProcess);
                     CloseHandle(child.hThread);
                     closesocket(accepted);
                     closesocket(listener);
                     if (!wrote)
                         return std::string("the sender wrote nothing");
                     return expect(owner, Owner::currentUser);
                 }},
            Case{"a connection that is not in the table has no owner",
                 [] {
                     const Connection c;
                     if (!c.made())
                         return std::string("no loopback connection");
                     // The sender's end against a port nobody connected to.
                     const Endpoint nowhere{c.ourEnd.address, std::uint16_t(c.senderEnd.port)};
                     return expect(click_to_call_peer::ownerOf(c.senderEnd, nowhere),
                                   Owner::unknown);
                 }},
            Case{"a sender that closed has no owner",
                 [] {
                     Connection c;
                     if (!c.made())
                         return std::string("no loopback connection");
                     closesocket(c.sender);
                     c.sender = INVALID_SOCKET;
                     closesocket(c.accepted);
                     c.accepted = INVALID_SOCKET;
                     return expect(click_to_call_peer::ownerOf(c.senderEnd, c.ourEnd),
                                   Owner::unknown);
                 }},
            Case{"a port nobody listens on has no listener of ours",
                 [] {
                     std::uint16_t port = 0;
                     {
                         const Connection c;
                         port = c.listening.port;
                     }
                     return click_to_call_peer::listenerOwnedByCurrentUser(port)
                                ? std::string("a closed listener was found")
                                : std::string();
                 }},
        });
    WSACleanup();
    return failed;
}
