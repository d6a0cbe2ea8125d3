#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Keeps the screen saver and idle sleep away while a call is up.
//
// First choice is the desktop's screen saver on the session bus,
// org.freedesktop.ScreenSaver: Inhibit gives a cookie, UnInhibit with that
// cookie ends it. Where no screen saver answers, logind on the system bus
// takes an "idle" inhibitor lock instead (org.freedesktop.login1.Manager
// Inhibit), held as a file descriptor that ends the lock when closed. With
// neither the phone logs it once and goes on.
//
// Releasing happens when asked and, blocking for at most a second, when the
// object goes (quitting); both services also drop the inhibition of a
// program that leaves the bus.
class IdleInhibitor : public QObject {
    Q_OBJECT
public:
    explicit IdleInhibitor(QDBusConnection session = QDBusConnection::sessionBus(),
                           QDBusConnection system = QDBusConnection::systemBus(),
                           QObject *parent = nullptr);
    ~IdleInhibitor() override;

    void hold();
    void release();
    // Whether an inhibition is in place now (asked for and granted).
    bool held() const { return cookie.has_value() || lock.isValid(); }

signals:
    // An inhibition was granted or given up.
    void heldChanged();

private:
    QCoro::Task<> request();
    void unInhibit(uint value, bool wait);

    QDBusConnection session;
    QDBusConnection system;
    std::optional<uint> cookie;
    QDBusUnixFileDescriptor lock;
    bool wanted = false;
    bool asking = false;
    bool toldMissing = false;
};
