// The Windows half of the password vault against the real data-protection
// API: built with the cross compiler and run under Wine by the test command.

#include "platform_vault.h"

#include "windows/case_table.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string failureText = "DPAPI işlemi başarısız (Win32)";

struct Outcome {
    bool ok = false;
    std::string output;
    std::string error;
};

Outcome seal(const std::string &plain) {
    Outcome o;
    o.ok = platform_vault::run(true, plain, &o.output, &o.error);
    return o;
}

Outcome open(const std::string &sealed) {
    Outcome o;
    o.ok = platform_vault::run(false, sealed, &o.output, &o.error);
    return o;
}

// The bytes as text, with control bytes written as \xNN.
std::string shown(const std::string &bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// A refused opening: false, nothing handed out, the API's failure named.
std::string refused(const Outcome &o) {
    if (o.ok)
        return "opened to " + shown(o.output);
    if (!o.output.empty())
        return "failed but handed out " + std::to_string(o.output.size()) + " bytes";
    if (o.error != failureText)
        return "error \"" + o.error + "\"";
    return {};
}

std::string roundTrip(const std::string &password) {
    const Outcome sealed = seal(password);
    if (!sealed.ok)
        return "sealing failed: " + sealed.error;
    if (sealed.output.empty() ||
        (!password.empty() && sealed.output.find(password) != std::string::npos))
        return "the sealed form is empty or holds the password";
    const Outcome opened = open(sealed.output);
    if (!opened.ok)
        return "opening failed: " + opened.error;
    if (opened.output != password)
        return "opened to " + shown(opened.output);
    return {};
}

// Sealed by the API directly, with what our own calls never pass.
std::string sealedWith(const wchar_t *description, const std::string &entropy) {
    std::string plain = "geheim";
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(plain.data())};
    DATA_BLOB extra{DWORD(entropy.size()),
                    reinterpret_cast<BYTE *>(const_cast<char *>(entropy.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, description, entropy.empty() ? nullptr : &extra, nullptr, nullptr, 0,
                          &out))
        return {};
    std::string sealed(reinterpret_cast<const char *>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

// The file's bytes; empty when it cannot be read.
std::string readFile(const char *path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

const char *otherUsersValue = nullptr;

} // namespace

// With no arguments: the cases below. "seal PATH" writes a sealed value to
// the file; "other-user PATH" checks, as another user, that a value another
// user sealed into the file is refused.
int main(int argc, char **argv) {
    using windows_cases::Case;
    if (argc == 3 && std::string(argv[1]) == "seal") {
        const Outcome sealed = seal("geheim");
        std::ofstream(argv[2], std::ios::binary) << sealed.output;
        return sealed.ok ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == "other-user") {
        otherUsersValue = argv[2];
        return windows_cases::runCases(
            "vault", {Case{"a value sealed by another user is refused", [] {
                               const std::string sealed = readFile(otherUsersValue);
                               return sealed.empty() ? std::string("no value to open")
                                                     : refused(open(sealed));
                           }}});
    }
    return windows_cases::runCases(
        "vault",
        {
            Case{"the functions resolve",
                 [] {
                     std::string error;
                     return platform_vault::load(&error) ? std::string() : error;
                 }},
            Case{"a password with Turkish letters comes back unchanged",
                 [] {
                     return roundTrip("Şifre-ğüşıöç İĞ 2027!");
                 }},
            Case{"an empty password seals and opens to empty",
                 [] {
                     return roundTrip("");
                 }},
            Case{"a long password comes back unchanged",
                 [] {
                     return roundTrip(std::string(4096, 'x') + "ğ");
                 }},
            Case{"the same password seals differently each time",
                 [] {
                     const Outcome a = seal("aynı");
                     const Outcome b = seal("aynı");
                     return a.ok && b.ok && a.output != b.output
                                ? std::string()
                                : std::string("two sealings gave the same bytes");
                 }},
            Case{"a zero-length buffer is refused",
                 [] {
                     return refused(open(std::string()));
                 }},
            Case{"bytes that were never sealed are refused",
                 [] {
                     return refused(open("not a sealed value"));
                 }},
            // The value ends with the encrypted password and the signature
            // over the whole value. Wine reads several header fields without
            // checking them (the master key's id among them), so the header
            // is left out here.
            Case{"one byte changed in the encrypted password or signature is refused",
                 [] {
                     const Outcome sealed = seal("geheim");
                     if (!sealed.ok)
                         return "sealing failed: " + sealed.error;
                     for (size_t i = sealed.output.size() - 40; i < sealed.output.size(); ++i) {
                         std::string changed = sealed.output;
                         changed[i] = char(changed[i] ^ 0x20);
                         const std::string problem = refused(open(changed));
                         if (!problem.empty())
                             return "byte " + std::to_string(i) + " of " +
                                    std::to_string(changed.size()) + ": " + problem;
                     }
                     return std::string();
                 }},
            Case{"a cut-off value is refused",
                 [] {
                     const Outcome sealed = seal("geheim");
                     return refused(open(sealed.output.substr(0, sealed.output.size() - 1)));
                 }},
            Case{"a value sealed with extra entropy is refused",
                 [] {
                     const std::string sealed = sealedWith(nullptr, "başka");
                     return sealed.empty() ? "the API did not seal" : refused(open(sealed));
                 }},
            // The description is stored beside the data, not mixed into the
            // key: a value with one still opens, as on Windows.
            Case{"a value sealed with a description opens",
                 [] {
                     const std::string sealed = sealedWith(L"başka açıklama", "");
                     if (sealed.empty())
                         return std::string("the API did not seal");
                     const Outcome opened = open(sealed);
                     return opened.ok && opened.output == "geheim"
                                ? std::string()
                                : "gave " + shown(opened.output) + " " + opened.error;
                 }},
        });
}
