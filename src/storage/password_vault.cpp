/*
 * Moves passwords between the preference store and the shared VaultCipher, which is awaited before
 * encrypting or decrypting. Exceptions from the cipher end here: each is logged and passed to
 * note(), and the caller gets a plain value. The problem noted stays until reopen() succeeds.
 */
#include "password_vault.h"

#include "preferences.h"
#include "vault_cipher.h"
#include "vault_error.h"

#include <QDebug>

PasswordVault::PasswordVault(Preferences &preferences) : preferences(preferences) {}

// The first mendable cause wins: locked followed by keyDamaged stays locked. Other exceptions
// leave the field at none, so a later mendable one can still be recorded.
void PasswordVault::note(const std::exception &e) {
    const auto *vault = dynamic_cast<const VaultError *>(&e);
    if (!vault || firstProblem != KeyringProblem::none)
        return;
    switch (vault->cause()) {
    case VaultError::Cause::keyringLocked:
        firstProblem = KeyringProblem::locked;
        break;
    case VaultError::Cause::keyDamaged:
        firstProblem = KeyringProblem::keyDamaged;
        break;
    case VaultError::Cause::other:
        break;
    }
}

QString PasswordVault::keyFor(const QString &uid) {
    return QStringLiteral("sip_pw_") + uid;
}

// The uid is taken by value because the coroutine still uses it after suspending, when a caller's
// reference could be gone.
QCoro::Task<std::optional<QString>> PasswordVault::getPassword(QString uid) {
    const std::optional<QString> stored = preferences.text(keyFor(uid));
    if (!stored || stored->isEmpty())
        co_return QString();
    VaultCipher *vault = nullptr;
    try {
        vault = co_await VaultCipher::instance();
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre çözülemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
        co_return std::nullopt;
    }
    // Kept apart from opening the vault: a failure here yields an empty password, not nullopt.
    try {
        co_return vault->unprotect(*stored);
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre çözülemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
    }
    co_return QString();
}

QCoro::Task<bool> PasswordVault::setPassword(QString uid, QString password) {
    // Removal needs no key, so it works while the keyring is locked.
    if (password.isEmpty()) {
        preferences.remove(keyFor(uid));
        co_return true;
    }
    try {
        VaultCipher *vault = co_await VaultCipher::instance();
        // protect() runs before setText(), so if it throws, the earlier stored value stays.
        preferences.setText(keyFor(uid), vault->protect(password));
        co_return true;
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre kaydedilemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
    }
    co_return false;
}

QCoro::Task<bool> PasswordVault::reopen() {
    const bool open = co_await VaultCipher::reopen();
    if (open)
        firstProblem = KeyringProblem::none;
    co_return open;
}

QCoro::Task<> PasswordVault::deletePassword(QString uid) {
    preferences.remove(keyFor(uid));
    co_return;
}
