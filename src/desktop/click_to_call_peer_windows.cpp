// The owner of a loopback TCP socket on Windows: the connection table with
// owning process ids (GetExtendedTcpTable), then the user of that process's
// token, compared with the user of this process. A process of another user
// usually cannot even be opened; that counts as another user.
#include "click_to_call_peer.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <memory>
#include <vector>

namespace click_to_call_peer {

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h)
            CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The token user of a process, copied into sid. False when it cannot be read.
bool processUser(HANDLE process, std::vector<unsigned char> *sid) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return false;
    const Handle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size))
        return false;
    const auto *user = reinterpret_cast<const TOKEN_USER *>(buffer.data());
    if (!IsValidSid(user->User.Sid))
        return false;
    const DWORD length = GetLengthSid(user->User.Sid);
    const auto *bytes = static_cast<const unsigned char *>(user->User.Sid);
    sid->assign(bytes, bytes + length);
    return true;
}

// The IPv4 TCP table of the given class with owning process ids; empty when
// it cannot be read.
std::vector<unsigned char> tcpTable(TCP_TABLE_CLASS kind) {
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size ? size : sizeof(MIB_TCPTABLE_OWNER_PID));
        size = DWORD(buffer.size());
        result = GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, kind, 0);
    }
    if (result != NO_ERROR)
        buffer.clear();
    return buffer;
}

// Whether the process runs as the user of this process; false when either
// cannot be read (a process of another user usually cannot be opened).
bool sameUserAsUs(DWORD pid) {
    std::vector<unsigned char> mine;
    if (!processUser(GetCurrentProcess(), &mine))
        return false;
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    std::vector<unsigned char> theirs;
    if (!processUser(process.get(), &theirs))
        return false;
    return EqualSid(PSID(mine.data()), PSID(theirs.data())) != 0;
}

// The owning process of the connection, or 0 when there is no such row.
DWORD owningProcess(Endpoint self, Endpoint other) {
    const std::vector<unsigned char> buffer = tcpTable(TCP_TABLE_OWNER_PID_CONNECTIONS);
    if (buffer.empty())
        return 0;
    const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID &row = table->table[i];
        if (ntohl(row.dwLocalAddr) == self.address &&
            ntohs(u_short(row.dwLocalPort)) == self.port &&
            ntohl(row.dwRemoteAddr) == other.address &&
            ntohs(u_short(row.dwRemotePort)) == other.port) {
            if (row.dwState == MIB_TCP_STATE_TIME_WAIT)
                return 0;
            return row.dwOwningPid;
        }
    }
    return 0;
}

} // namespace

Owner ownerOf(Endpoint self, Endpoint other) {
    const DWORD pid = owningProcess(self, other);
    if (pid == 0)
        return Owner::unknown;
    return sameUserAsUs(pid) ? Owner::currentUser : Owner::otherUser;
}

bool listenerOwnedByCurrentUser(std::uint16_t port) {
    const std::vector<unsigned char> buffer = tcpTable(TCP_TABLE_OWNER_PID_LISTENER);
    if (buffer.empty())
        return false;
    const auto *table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.data());
    bool found = false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID &row = table->table[i];
        const std::uint32_t address = ntohl(row.dwLocalAddr);
        if (ntohs(u_short(row.dwLocalPort)) != port ||
            (address != INADDR_LOOPBACK && address != INADDR_ANY))
            continue;
        if (!sameUserAsUs(row.dwOwningPid))
            return false;
        found = true;
    }
    return found;
}

} // namespace click_to_call_peer
