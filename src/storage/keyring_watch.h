#pragma once

#include <QObject>

#include <memory>

// Tells when the desktop's keyring may have been unlocked, so that what
// waits for the vault key can ask for it again. The Secret Service says so
// on the session bus when one of its collections changes; a burst of such
// signals (one unlock brings several) is told once. On Windows the vault
// has no keyring to unlock and nothing is ever told.
class KeyringWatch : public QObject {
    Q_OBJECT
public:
    explicit KeyringWatch(QObject *parent = nullptr);
    ~KeyringWatch() override;

signals:
    // A collection was unlocked, or changed in a way that may be an unlock.
    void mayHaveOpened();

private:
    struct Platform;
    std::unique_ptr<Platform> platform;
};
