#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

class Preferences;

class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Per-user protection of small secrets. On Windows the data-protection API;
// elsewhere AES-256-GCM under a random key that the desktop's Secret Service
// keeps for the user. The protected form is Base64 text.
class Dpapi {
public:
    // The single instance, made on first use. Throws VaultError when the
    // platform facility is not there; nothing is kept then and the next use
    // tries again.
    static QCoro::Task<Dpapi *> instance();

    // Throw VaultError on failure.
    QString protect(const QString &text) const;
    QString unprotect(const QString &base64) const;

    // Bytes level, for tests of the stored envelope.
    QByteArray protectBytes(const QByteArray &plain) const;
    QByteArray unprotectBytes(const QByteArray &sealed) const;

    explicit Dpapi(QByteArray key);
    ~Dpapi();

private:
    QByteArray key; // unused on Windows
};

// The passwords of the lines, protected, in the preference store under
// "sip_pw_" + uid. Failures never reach the caller: they are written to the
// console and read as an empty password.
class DpapiSecretStore {
public:
    explicit DpapiSecretStore(Preferences &preferences);

    static QString keyFor(const QString &uid);

    QCoro::Task<QString> getPassword(QString uid);
    // An empty password removes the stored one. True when the store now
    // holds what was asked for.
    QCoro::Task<bool> setPassword(QString uid, QString password);
    QCoro::Task<> deletePassword(QString uid);

private:
    Preferences &preferences;
};
