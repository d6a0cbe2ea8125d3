// The vault key in the freedesktop Secret Service (gnome-keyring, KWallet...),
// through libsecret. The key is 32 random bytes kept there as Base64 text; it
// never touches our own files.
#include "platform_vault.h"

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <vector>

namespace platform_vault {

namespace {

constexpr size_t keySize = 32;

const SecretSchema *schema() {
    static const SecretSchema s = {
        "org.halvora.Torvi.VaultKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

constexpr const char *purpose = "password-vault";

std::string takeError(GError *error, const char *what) {
    std::string text = std::string(what) + ": " + (error && error->message ? error->message : "?");
    g_clear_error(&error);
    return text;
}

} // namespace

bool fetchOrCreateKey(std::string *key, std::string *error) {
    GError *gerror = nullptr;
    gchar *stored =
        secret_password_lookup_sync(schema(), nullptr, &gerror, "purpose", purpose, nullptr);
    if (gerror) {
        *error = takeError(gerror, "Secret Service unavailable");
        return false;
    }
    if (stored) {
        unsigned char decoded[64] = {};
        const int n = EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char *>(stored),
                                      int(std::strlen(stored)));
        secret_password_free(stored);
        // EVP_DecodeBlock counts the padding bytes too: 44 characters give 33.
        if (n != int(keySize) + 1 && n != int(keySize)) {
            OPENSSL_cleanse(decoded, sizeof decoded);
            *error = "the vault key in the Secret Service is damaged";
            return false;
        }
        key->assign(reinterpret_cast<const char *>(decoded), keySize);
        OPENSSL_cleanse(decoded, sizeof decoded);
        return true;
    }

    unsigned char fresh[keySize];
    if (RAND_bytes(fresh, int(keySize)) != 1) {
        *error = "no random bytes for a vault key";
        return false;
    }
    char encoded[64] = {};
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(encoded), fresh, int(keySize));
    const gboolean stored_ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, "Halvora Torvi password vault key", encoded, nullptr,
        &gerror, "purpose", purpose, nullptr);
    OPENSSL_cleanse(encoded, sizeof encoded);
    if (!stored_ok || gerror) {
        OPENSSL_cleanse(fresh, sizeof fresh);
        *error = takeError(gerror, "the vault key could not be stored in the Secret Service");
        return false;
    }
    key->assign(reinterpret_cast<const char *>(fresh), keySize);
    OPENSSL_cleanse(fresh, sizeof fresh);
    return true;
}

} // namespace platform_vault
