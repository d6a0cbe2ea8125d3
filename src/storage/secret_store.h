#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class Preferences;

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
