#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class Preferences;

// What keeps the stored passwords from the user in a way the user can mend.
enum class KeyringProblem {
    none,
    locked,     // the keyring that holds the vault key stays locked
    keyDamaged, // the vault key in the keyring is not a key
};

// The passwords of the lines, protected, in the preference store under
// "sip_pw_" + uid. Failures never reach the caller: they are written to the
// console; problem() tells the first one that the user can mend.
class PasswordVault {
public:
    explicit PasswordVault(Preferences &preferences);

    static QString keyFor(const QString &uid);

    // The stored password; empty when none is stored or the stored value
    // does not decrypt. None when a password is stored but the vault cannot
    // be opened (the keyring is locked, say): the password is there, unread.
    QCoro::Task<std::optional<QString>> getPassword(QString uid);
    // An empty password removes the stored one. True when the store now
    // holds what was asked for.
    QCoro::Task<bool> setPassword(QString uid, QString password);
    QCoro::Task<> deletePassword(QString uid);
    // Tries the vault again, without an unlock prompt, after the keyring may
    // have been unlocked. True when it opens; problem() is cleared then.
    QCoro::Task<bool> reopen();

    KeyringProblem problem() const { return firstProblem; }

private:
    void note(const std::exception &e);

    Preferences &preferences;
    KeyringProblem firstProblem = KeyringProblem::none;
};
