#pragma once

#include "vault_error.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Per-user protection of small secrets. On Windows the data-protection API;
// elsewhere AES-256-GCM under a random key that the desktop's Secret Service
// keeps for the user. The protected form is Base64 text.
class VaultCipher {
public:
    // The single instance, made on first use. Throws VaultError when the
    // platform facility cannot give the key. A keyring that stayed locked or
    // a damaged key is remembered and thrown again without asking the
    // keyring, until reopen() gets the key; after any other failure the next
    // use tries again.
    static QCoro::Task<VaultCipher *> instance();
    // Asks the keyring for the key again after it was refused, never with an
    // unlock prompt: for when the keyring may have been unlocked. True when
    // the key is held now.
    static QCoro::Task<bool> reopen();

    // Throw VaultError on failure.
    QString protect(const QString &text) const;
    QString unprotect(const QString &base64) const;

    // Bytes level, for tests of the stored envelope.
    QByteArray protectBytes(const QByteArray &plain) const;
    QByteArray unprotectBytes(const QByteArray &sealed) const;

    explicit VaultCipher(QByteArray key);
    ~VaultCipher();

private:
    QByteArray key; // unused on Windows
};
