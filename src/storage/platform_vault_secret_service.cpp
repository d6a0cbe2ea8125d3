// The vault key in the freedesktop Secret Service (gnome-keyring, KWallet...),
// through libsecret. The key is 32 random bytes kept there as Base64 text; it
// never touches our own files.
//
// A missing answer is not the same as a missing key: a locked keyring whose
// unlock prompt was dismissed hides the key it holds. A new key would seal
// every stored password out for good, so one is made only when the default
// collection is open and a search of the whole service finds no key item.
#include "platform_vault.h"

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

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

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ItemListFree {
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct HashTableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};

struct ValueUnref {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

std::string takeError(GError *error, const char *what) {
    std::string text = std::string(what) + ": " + (error && error->message ? error->message : "?");
    g_clear_error(&error);
    return text;
}

std::unique_ptr<GHashTable, HashTableUnref> keyAttributes() {
    std::unique_ptr<GHashTable, HashTableUnref> attributes(
        g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char *>("purpose"),
                        const_cast<char *>(purpose));
    return attributes;
}

// Unlocks the collection through the service's own prompt. The prompt is the
// only one of this request.
KeyOutcome unlock(SecretService *service, SecretCollection *collection, std::string *error) {
    GError *gerror = nullptr;
    GList objects = {collection, nullptr, nullptr};
    GList *unlocked = nullptr;
    secret_service_unlock_sync(service, &objects, nullptr, &unlocked, &gerror);
    // The collection's own Locked property is not read again: this proxy
    // misses the change, which arrives on a main context nobody runs.
    const bool opened = unlocked != nullptr;
    g_list_free_full(unlocked, g_object_unref);
    if (gerror) {
        *error = takeError(gerror, "the keyring is locked and could not be unlocked");
        return KeyOutcome::locked;
    }
    if (!opened) {
        *error = "the keyring is locked: the unlock prompt was dismissed";
        return KeyOutcome::dismissed;
    }
    return KeyOutcome::found;
}

KeyOutcome decode(SecretItem *item, std::string *key, std::string *error) {
    Value value(secret_item_get_secret(item));
    if (!value) {
        // Found, but its collection stayed locked.
        *error = "the keyring holding the vault key is locked: the unlock prompt was dismissed";
        return KeyOutcome::dismissed;
    }
    gsize length = 0;
    const gchar *text = secret_value_get(value.get(), &length);
    unsigned char decoded[64] = {};
    // 44 Base64 characters carry 32 bytes; EVP_DecodeBlock counts the padding
    // byte too and gives 33.
    const int n = length == 44
                      ? EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char *>(text), 44)
                      : -1;
    if (n != int(keySize) + 1) {
        OPENSSL_cleanse(decoded, sizeof decoded);
        *error = "the vault key in the Secret Service is damaged";
        return KeyOutcome::damaged;
    }
    key->assign(reinterpret_cast<const char *>(decoded), keySize);
    OPENSSL_cleanse(decoded, sizeof decoded);
    return KeyOutcome::found;
}

constexpr const char *keyLabel = "Halvora Torvi password vault key";

// Stores a new key in the collection, or with none under the "default"
// alias, which makes the service create its default collection.
KeyOutcome create(SecretCollection *collection, std::string *key, std::string *error) {
    unsigned char fresh[keySize];
    if (RAND_bytes(fresh, int(keySize)) != 1) {
        *error = "no random bytes for a vault key";
        return KeyOutcome::failed;
    }
    char encoded[64] = {};
    EVP_EncodeBlock(reinterpret_cast<unsigned char *>(encoded), fresh, int(keySize));
    GError *gerror = nullptr;
    bool stored = false;
    if (collection) {
        Value value(secret_value_new(encoded, -1, "text/plain"));
        GObjectPtr<SecretItem> item(
            secret_item_create_sync(collection, schema(), keyAttributes().get(), keyLabel,
                                    value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &gerror));
        stored = item != nullptr;
    } else {
        stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, keyLabel, encoded,
                                            nullptr, &gerror, "purpose", purpose, nullptr);
    }
    OPENSSL_cleanse(encoded, sizeof encoded);
    if (!stored || gerror) {
        OPENSSL_cleanse(fresh, sizeof fresh);
        *error = takeError(gerror, "the vault key could not be stored in the Secret Service");
        return KeyOutcome::failed;
    }
    key->assign(reinterpret_cast<const char *>(fresh), keySize);
    OPENSSL_cleanse(fresh, sizeof fresh);
    return KeyOutcome::created;
}

KeyOutcome fetchWithin(std::string *key, std::string *error, bool mayPrompt) {
    GError *gerror = nullptr;
    // A service object of our own, not libsecret's shared one, whose cached
    // collections could show an earlier locked state.
    GObjectPtr<SecretService> service(secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &gerror));
    if (!service || gerror) {
        *error = takeError(gerror, "Secret Service unavailable");
        return KeyOutcome::noService;
    }
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &gerror));
    if (gerror) {
        *error = takeError(gerror, "Secret Service unavailable");
        return KeyOutcome::noService;
    }
    if (collection && secret_collection_get_locked(collection.get())) {
        if (!mayPrompt) {
            *error = "the keyring is locked";
            return KeyOutcome::locked;
        }
        const KeyOutcome opened = unlock(service.get(), collection.get(), error);
        if (opened != KeyOutcome::found)
            return opened;
    }

    // Every collection is searched: a key stored elsewhere is still ours. A
    // key item in another locked collection asks for that one's unlock, when
    // a prompt may be shown.
    const int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS |
                      (mayPrompt ? SECRET_SEARCH_UNLOCK : SECRET_SEARCH_NONE);
    ItemList items(secret_service_search_sync(service.get(), schema(), keyAttributes().get(),
                                              SecretSearchFlags(flags), nullptr, &gerror));
    if (gerror) {
        *error = takeError(gerror, "the Secret Service could not be searched for the vault key");
        return KeyOutcome::failed;
    }
    if (items) {
        // Only one key is ever made; should there be more, the first found
        // is the one, as a lookup would have it.
        return decode(static_cast<SecretItem *>(items->data), key, error);
    }
    // A locked collection hides its items from the search: the key may be in
    // one that is not the default (the alias was moved since). No new key
    // then, and no second prompt: the user is told to unlock the keyring.
    if (!secret_service_load_collections_sync(service.get(), nullptr, &gerror)) {
        *error = takeError(gerror, "the Secret Service could not list its collections");
        return KeyOutcome::failed;
    }
    const char *defaultPath =
        collection ? g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())) : "";
    ItemList collections(secret_service_get_collections(service.get()));
    for (GList *it = collections.get(); it; it = it->next) {
        auto *other = static_cast<SecretCollection *>(it->data);
        // The default one was just unlocked, which its own object may not show yet.
        if (std::strcmp(g_dbus_proxy_get_object_path(G_DBUS_PROXY(other)), defaultPath) != 0 &&
            secret_collection_get_locked(other)) {
            *error = "a locked collection of the keyring may hold the vault key";
            return KeyOutcome::locked;
        }
    }
    return create(collection.get(), key, error);
}

} // namespace

KeyOutcome fetchOrCreateKey(std::string *key, std::string *error, bool mayPrompt) {
    // The D-Bus objects made here tie their signal subscriptions to the
    // thread's main context, and let go of them there when they are freed.
    // This runs on a pooled thread that runs no main loop, so the request has
    // a context of its own, run dry once every object is gone.
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const KeyOutcome outcome = fetchWithin(key, error, mayPrompt);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outcome;
}

} // namespace platform_vault
