#include "vault_cipher.h"

#include "platform_vault.h"

#include <QDebug>
#include <QFuture>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>

#if !defined(Q_OS_WIN)
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace {

// Stored envelope (non-Windows): version byte, 12-byte nonce, ciphertext,
// 16-byte tag. The version byte is authenticated too.
constexpr char envelopeVersion = 1;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

struct KeyResult {
    bool ok = false;
    // Whether the outcome holds for the rest of the run: a keyring that stayed
    // locked or a damaged key is not asked again, so that one start shows at
    // most one unlock prompt. A missing service is looked for again at the next
    // use.
    bool final = true;
    VaultError::Cause cause = VaultError::Cause::other;
    QByteArray key;
    QString error;
};

KeyResult loadPlatform(bool mayPrompt) {
    KeyResult result;
    std::string error;
#if defined(Q_OS_WIN)
    Q_UNUSED(mayPrompt);
    result.ok = platform_vault::load(&error);
    result.final = result.ok;
#else
    using platform_vault::KeyOutcome;
    std::string key;
    const KeyOutcome outcome = platform_vault::fetchOrCreateKey(&key, &error, mayPrompt);
    result.ok = outcome == KeyOutcome::found || outcome == KeyOutcome::created;
    if (result.ok)
        result.key = QByteArray(key.data(), qsizetype(key.size()));
    OPENSSL_cleanse(key.data(), key.size());
    switch (outcome) {
    case KeyOutcome::locked:
    case KeyOutcome::dismissed:
        result.cause = VaultError::Cause::keyringLocked;
        break;
    case KeyOutcome::damaged:
        result.cause = VaultError::Cause::keyDamaged;
        break;
    case KeyOutcome::noService:
    case KeyOutcome::failed:
        result.final = false;
        break;
    case KeyOutcome::found:
    case KeyOutcome::created:
        break;
    }
    // This runs on a pooled thread that outlives the task. The random
    // generators OpenSSL made for it are freed now, not by the thread's own
    // exit handler, which can still be running when the process ends.
    OPENSSL_thread_stop();
#endif
    result.error = QString::fromStdString(error);
    return result;
}

QString strictUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw VaultError("the password is not valid UTF-8");
    return text;
}

// What this process learnt about the key: the key once had, or why the
// keyring refused it, and the request under way.
struct Vault {
    std::unique_ptr<VaultCipher> held;
    std::optional<KeyResult> refused;
    QFuture<KeyResult> pending;
};

Vault &vault() {
    static Vault v;
    return v;
}

// One fetch at a time: two first uses must not both create a key, nor both
// ask to unlock the keyring; a caller that comes while one runs shares it.
QCoro::Task<VaultCipher *> fetchKey(bool mayPrompt) {
    Vault &v = vault();
    if (!v.pending.isValid())
        v.pending = QtConcurrent::run(loadPlatform, mayPrompt);
    QFuture<KeyResult> mine = v.pending;
    const KeyResult result = co_await mine;
    v.pending = QFuture<KeyResult>();
    if (v.held)
        co_return v.held.get();
    if (!result.ok) {
        if (result.final)
            v.refused = result;
        throw VaultError(result.error.toStdString(), result.cause);
    }
    v.refused.reset();
    v.held = std::make_unique<VaultCipher>(result.key);
    co_return v.held.get();
}

} // namespace

QCoro::Task<VaultCipher *> VaultCipher::instance() {
    Vault &v = vault();
    if (v.held)
        co_return v.held.get();
    if (v.refused)
        throw VaultError(v.refused->error.toStdString(), v.refused->cause);
    co_return co_await fetchKey(true);
}

QCoro::Task<bool> VaultCipher::reopen() {
    if (vault().held)
        co_return true;
    try {
        co_await fetchKey(false);
        co_return true;
    } catch (const VaultError &) {
    }
    co_return false;
}

VaultCipher::VaultCipher(QByteArray key) : key(std::move(key)) {}

VaultCipher::~VaultCipher() {
#if !defined(Q_OS_WIN)
    OPENSSL_cleanse(key.data(), size_t(key.size()));
#endif
}

QString VaultCipher::protect(const QString &text) const {
    return QString::fromLatin1(protectBytes(text.toUtf8()).toBase64());
}

QString VaultCipher::unprotect(const QString &base64) const {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || base64.isEmpty())
        throw VaultError("the stored value is not valid Base64");
    return strictUtf8(unprotectBytes(*decoded));
}

#if defined(Q_OS_WIN)

QByteArray VaultCipher::protectBytes(const QByteArray &plain) const {
    std::string out, error;
    if (!platform_vault::run(true, plain.toStdString(), &out, &error))
        throw VaultError(error);
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray VaultCipher::unprotectBytes(const QByteArray &sealed) const {
    std::string out, error;
    if (!platform_vault::run(false, sealed.toStdString(), &out, &error))
        throw VaultError(error);
    return QByteArray(out.data(), qsizetype(out.size()));
}

#else

namespace {
struct CipherContext {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

QByteArray VaultCipher::protectBytes(const QByteArray &plain) const {
    QByteArray sealed(1 + nonceSize + plain.size() + tagSize, '\0');
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    out[0] = envelopeVersion;
    unsigned char *nonce = out + 1;
    unsigned char *cipher = nonce + nonceSize;
    unsigned char *tag = cipher + plain.size();
    if (RAND_bytes(nonce, nonceSize) != 1)
        throw VaultError("no random bytes for a nonce");
    CipherContext c;
    int len = 0;
    const auto *key_ = reinterpret_cast<const unsigned char *>(key.constData());
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key_, nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, out, 1) != 1 ||
        EVP_EncryptUpdate(c.ctx, cipher, &len,
                          reinterpret_cast<const unsigned char *>(plain.data()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, cipher + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, tagSize, tag) != 1)
        throw VaultError("encryption failed");
    return sealed;
}

QByteArray VaultCipher::unprotectBytes(const QByteArray &sealed) const {
    if (sealed.size() < 1 + nonceSize + tagSize || sealed[0] != envelopeVersion)
        throw VaultError("the stored value is not a protected password");
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    const unsigned char *nonce = in + 1;
    const unsigned char *cipher = nonce + nonceSize;
    const int cipherSize = int(sealed.size()) - 1 - nonceSize - tagSize;
    QByteArray tag(reinterpret_cast<const char *>(cipher + cipherSize), tagSize);
    QByteArray plain(cipherSize, '\0');
    CipherContext c;
    int len = 0;
    const auto *key_ = reinterpret_cast<const unsigned char *>(key.constData());
    const bool ok =
        c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key_, nonce) == 1 &&
        EVP_DecryptUpdate(c.ctx, nullptr, &len, in, 1) == 1 &&
        EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, cipher,
                          cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char *>(plain.data()) + len, &len) ==
            1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        throw VaultError("the stored value failed authentication");
    }
    return plain;
}

#endif
