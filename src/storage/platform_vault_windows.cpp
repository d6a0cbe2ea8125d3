// The Windows data-protection API for the password vault: CryptProtectData
// and CryptUnprotectData from Crypt32.dll, LocalFree from Kernel32.dll,
// resolved on first use. Protection is bound to the current Windows user.
#include "platform_vault.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace platform_vault {

namespace {

struct DataBlob {
    DWORD cbData;
    BYTE *pbData;
};

using CryptFn = BOOL(WINAPI *)(DataBlob *, LPCWSTR, DataBlob *, PVOID, PVOID, DWORD, DataBlob *);
using UnprotectFn = BOOL(WINAPI *)(DataBlob *, LPWSTR *, DataBlob *, PVOID, PVOID, DWORD,
                                   DataBlob *);
using LocalFreeFn = HLOCAL(WINAPI *)(HLOCAL);

struct Functions {
    CryptFn protect = nullptr;
    UnprotectFn unprotect = nullptr;
    LocalFreeFn localFree = nullptr;
};

// Through a generic function pointer, as the cast from FARPROC asks.
template <typename F> F symbol(HMODULE module, const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

Functions &functions() {
    static Functions f;
    return f;
}

} // namespace

bool load(std::string *error) {
    Functions &f = functions();
    if (f.protect && f.unprotect && f.localFree)
        return true;
    HMODULE crypt32 = LoadLibraryA("Crypt32.dll");
    HMODULE kernel32 = LoadLibraryA("Kernel32.dll");
    if (!crypt32 || !kernel32) {
        *error = "Crypt32.dll or Kernel32.dll could not be loaded";
        return false;
    }
    Functions loaded;
    loaded.protect = symbol<CryptFn>(crypt32, "CryptProtectData");
    loaded.unprotect = symbol<UnprotectFn>(crypt32, "CryptUnprotectData");
    loaded.localFree = symbol<LocalFreeFn>(kernel32, "LocalFree");
    if (!loaded.protect || !loaded.unprotect || !loaded.localFree) {
        *error = "a data-protection function is missing";
        return false;
    }
    f = loaded; // held only when everything resolved
    return true;
}

bool run(bool protect, const std::string &input, std::string *output, std::string *error) {
    if (!load(error))
        return false;
    Functions &f = functions();
    DataBlob in{};
    DataBlob out{};
    // At least one byte, so that an empty input still has a valid buffer.
    const size_t bufferSize = input.empty() ? 1 : input.size();
    BYTE *buffer = static_cast<BYTE *>(std::calloc(bufferSize, 1));
    if (!buffer) {
        *error = "out of memory";
        return false;
    }
    std::memcpy(buffer, input.data(), input.size());
    in.cbData = DWORD(input.size());
    in.pbData = buffer;
    const BOOL ok = protect ? f.protect(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)
                            : f.unprotect(&in, nullptr, nullptr, nullptr, nullptr, 0, &out);
    bool result = false;
    if (!ok) {
        *error = "DPAPI işlemi başarısız (Win32)";
    } else {
        output->assign(reinterpret_cast<const char *>(out.pbData), out.cbData);
        result = true;
    }
    if (out.pbData)
        f.localFree(out.pbData);
    SecureZeroMemory(buffer, bufferSize);
    std::free(buffer);
    return result;
}

} // namespace platform_vault
