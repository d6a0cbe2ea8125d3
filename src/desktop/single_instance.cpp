// What the platforms share: requests are kept until the program is ready.
#include "single_instance.h"

#include "torvi_log.h"

#include <utility>

void SingleInstance::received(std::optional<QString> dialTarget) {
    torviLog(dialTarget
                 ? QStringLiteral("[Torvi] start: a later start asks to dial %1").arg(*dialTarget)
                 : QStringLiteral("[Torvi] start: a later start asks for the window"));
    // Before startDelivering the request joins the end of kept, so requests go out in the order
    // they came.
    if (delivering)
        deliver(dialTarget);
    else
        kept.append(dialTarget);
}

void SingleInstance::startDelivering() {
    delivering = true;
    // The list is taken out before the first emit: a slot that causes another request cannot
    // change the list being walked, and a second call finds nothing to repeat.
    const QList<std::optional<QString>> waiting = std::exchange(kept, {});
    for (const std::optional<QString> &request : waiting)
        deliver(request);
}

void SingleInstance::deliver(const std::optional<QString> &dialTarget) {
    if (dialTarget)
        emit dialRequested(*dialTarget);
    else
        emit showRequested();
}
