#pragma once
// The private gnome-keyring of with-secret-service.sh, driven over D-Bus the
// way a desktop would: lock and unlock the default collection, read and
// overwrite the vault key items. Plain D-Bus calls, no libsecret: libsecret
// keeps shared objects per process, and the code under test must not meet
// the test's.
//
// UnlockingPrompter stands in for the desktop's unlock dialog: it answers
// gnome-keyring's prompts (org.gnome.keyring.SystemPrompter) as a user who
// dismisses every one, and counts them.

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>

#include <QString>
#include <QVariantMap>
#include <functional>

#include <functional>

class PrivateKeyring {
public:
    // The password the login keyring was created with (TORVI_KEYRING_PASSWORD
    // of the wrapper).
    explicit PrivateKeyring(QByteArray password);

    // The collection behind the "default" alias; empty when there is none.
    QString defaultCollection() const;
    bool isLocked() const;
    // Lock and unlock the default collection; the unlock gives the password
    // directly and asks no prompt. True when it worked.
    bool lock() const;
    bool unlock() const;
    // A new, unlocked collection with the same password, made without a
    // prompt; its path, or empty. Then the "default" alias can point to it.
    QString createCollection(const QString &label) const;
    bool setDefaultCollection(const QString &path) const;

    struct Item {
        QString path;
        QByteArray secret; // empty when locked
        bool operator==(const Item &) const = default;
    };
    // The vault key items, in every collection, locked or not.
    QList<Item> keyItems() const;
    bool setSecret(const QString &itemPath, const QByteArray &secret) const;
    bool deleteItem(const QString &itemPath) const;

private:
    QDBusObjectPath openPlainSession() const;

    QDBusConnection bus;
    QByteArray password;
};

class DismissingPrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    // Takes the prompter's bus name on a new connection of its own.
    DismissingPrompter();
    ~DismissingPrompter() override;

    bool registered() const { return ownsName; }
    // Password prompts answered, and prompt sessions begun.
    int prompts = 0;
    int sessions = 0;
    // Run as each prompt is shown, before it is answered: what the program
    // shows while the user has not yet answered.
    std::function<void()> whilePrompting;

public slots:
    void BeginPrompting(const QDBusObjectPath &callback, const QDBusMessage &message);
    void PerformPrompt(const QDBusObjectPath &callback, const QString &type,
                       const QVariantMap &properties, const QString &exchange,
                       const QDBusMessage &message);
    void StopPrompting(const QDBusObjectPath &callback, const QDBusMessage &message);

private:
    void answer(const QString &caller, const QDBusObjectPath &callback, const QString &method,
                const QVariantList &arguments);

    QDBusConnection bus;
    bool ownsName = false;
};
