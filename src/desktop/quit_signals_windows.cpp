// The console's control events arrive on a thread of the system's; the
// request is queued to the object's own thread. The handler returns at once
// for Ctrl+C and Ctrl+Break; for close, log-off and shut-down the system ends
// the process when the handler returns, so it waits (within the system's few
// seconds) for the program to finish quitting.
#include "quit_signals.h"

#include "torvi_log.h"

#include <QMetaObject>

#include <windows.h>

#include <atomic>

namespace {

std::atomic<QuitSignals *> receiver = nullptr;

QString nameOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return QStringLiteral("CTRL_C_EVENT");
    case CTRL_BREAK_EVENT:
        return QStringLiteral("CTRL_BREAK_EVENT");
    case CTRL_CLOSE_EVENT:
        return QStringLiteral("CTRL_CLOSE_EVENT");
    case CTRL_LOGOFF_EVENT:
        return QStringLiteral("CTRL_LOGOFF_EVENT");
    case CTRL_SHUTDOWN_EVENT:
        return QStringLiteral("CTRL_SHUTDOWN_EVENT");
    default:
        return QString::number(event);
    }
}

BOOL WINAPI onControl(DWORD event) {
    QuitSignals *target = receiver.load();
    if (!target)
        return FALSE;
    const QString name = nameOf(event);
    QMetaObject::invokeMethod(
        target,
        [target, name] {
            torviLog(QStringLiteral("[Torvi] quit: %1 received, quitting").arg(name));
            target->deliver(name);
        },
        Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(4000);
    return TRUE;
}

} // namespace

struct QuitSignals::Platform {};

QuitSignals::QuitSignals(QObject *parent) : QObject(parent), platform(new Platform) {
    receiver = this;
    SetConsoleCtrlHandler(onControl, TRUE);
}

QuitSignals::~QuitSignals() {
    SetConsoleCtrlHandler(onControl, FALSE);
    receiver = nullptr;
    delete platform;
}
