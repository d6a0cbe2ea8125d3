#pragma once

#include <QObject>
#include <QString>

// The operating system asking the program to end: on Linux SIGTERM (log-out,
// the service manager), SIGHUP (the terminal went away) and SIGINT (Ctrl+C);
// on Windows the console's close, log-off and shut-down events. Each arrives
// as quitRequested on the thread that made the object, so the program can
// quit the same orderly way as from its menu. A request that arrives before
// anything listens is kept and delivered to the first listener. One object
// per process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Delivers a request now, or keeps it when nobody listens yet. The
    // platform's watcher calls it on the object's thread.
    void deliver(const QString &name);

signals:
    // name: "SIGTERM", "SIGHUP", "SIGINT", or the Windows event's name.
    void quitRequested(const QString &name);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    QString kept;
    struct Platform;
    Platform *platform = nullptr;
};
