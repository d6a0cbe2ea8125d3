// What both platforms share: a request that nobody listens to yet is kept.
#include "quit_signals.h"

#include <QMetaMethod>

#include <utility>

// Only the first unheard request is stored; while kept is filled, later ones are dropped.
void QuitSignals::deliver(const QString &name) {
    if (isSignalConnected(QMetaMethod::fromSignal(&QuitSignals::quitRequested)))
        emit quitRequested(name);
    else if (kept.isEmpty())
        kept = name;
}

void QuitSignals::connectNotify(const QMetaMethod &signal) {
    if (signal != QMetaMethod::fromSignal(&QuitSignals::quitRequested) || kept.isEmpty())
        return;
    // Queued, so the emit runs after connect() has returned. Emptying kept first lets two quick
    // connections emit the request once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QString name = std::exchange(kept, QString());
            if (!name.isEmpty())
                emit quitRequested(name);
        },
        Qt::QueuedConnection);
}
