#include "secret_store.h"

#include "dpapi_binding.h"
#include "preferences.h"
#include "vault_error.h"

#include <QDebug>

DpapiSecretStore::DpapiSecretStore(Preferences &preferences) : preferences(preferences) {}

void DpapiSecretStore::note(const std::exception &e) {
    const auto *vault = dynamic_cast<const VaultError *>(&e);
    // Exceptions other than VaultError are ignored, and a recorded problem is not replaced.
    // Cause::other records nothing, so a later locked keyring can still be noted.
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

QString DpapiSecretStore::keyFor(const QString &uid) {
    return QStringLiteral("sip_pw_") + uid;
}

QCoro::Task<std::optional<QString>> DpapiSecretStore::getPassword(QString uid) {
    const std::optional<QString> stored = preferences.text(keyFor(uid));
    if (!stored || stored->isEmpty())
        co_return QString();
    Dpapi *vault = nullptr;
    try {
        vault = co_await Dpapi::instance();
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre çözülemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
        co_return std::nullopt;
    }
    try {
        co_return vault->unprotect(*stored);
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre çözülemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
    }
    co_return QString();
}

QCoro::Task<bool> DpapiSecretStore::setPassword(QString uid, QString password) {
    if (password.isEmpty()) {
        preferences.remove(keyFor(uid));
        co_return true;
    }
    try {
        Dpapi *vault = co_await Dpapi::instance();
        // protect runs before setText, so if it throws, the previously stored password stays as it
        // was.
        preferences.setText(keyFor(uid), vault->protect(password));
        co_return true;
    } catch (const std::exception &e) {
        qInfo().noquote()
            << QStringLiteral("Şifre kaydedilemedi (%1): %2").arg(uid, QString::fromUtf8(e.what()));
        note(e);
    }
    co_return false;
}

QCoro::Task<bool> DpapiSecretStore::reopen() {
    const bool open = co_await Dpapi::reopen();
    if (open)
        firstProblem = KeyringProblem::none;
    co_return open;
}

QCoro::Task<> DpapiSecretStore::deletePassword(QString uid) {
    preferences.remove(keyFor(uid));
    co_return;
}
