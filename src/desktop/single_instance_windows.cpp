// One phone per session on Windows: the session-wide mutex decides, and a
// later start hands its request over through the click-to-call port, whose
// listener it first checks to be this user's.
#include "single_instance.h"

#include "click_to_call.h"
#include "instance_mutex.h"
#include "torvi_log.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

struct SingleInstance::Platform {};

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), platform(new Platform) {}

SingleInstance::~SingleInstance() {
    delete platform;
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim(std::optional<QString> dialTarget,
                                                         bool show) {
    if (instance_mutex::claim())
        co_return Claim::first;
    if (!dialTarget && !show)
        co_return Claim::handedOver; // "--minimized": the running phone is left as it is
    // The running phone may still be starting; it opens its listener early.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool taken = co_await ClickToCallServer::forwardToRunningInstance(dialTarget);
        if (taken)
            co_return Claim::handedOver;
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    }
    torviLog(QStringLiteral("[Torvi] start: Halvora Torvi already runs in this session but "
                            "does not answer; not starting a second phone"));
    co_return Claim::notAnswering;
}
