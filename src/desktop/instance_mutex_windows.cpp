// A named mutex in the session's namespace ("Local\"): one per log-in
// session, which is what "one phone per user" means on a desktop.
#include "instance_mutex.h"

#include <windows.h>

namespace instance_mutex {

bool claim() {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\HalvoraTorvi.Phone");
    if (!mutex)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    return true; // held, on purpose, until the process ends
}

} // namespace instance_mutex
