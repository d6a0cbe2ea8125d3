// The screens' entry to the one operation they start but cannot await.
#include "sip_service.h"

void SipService::chooseLine(const QString &uid) {
    // Runs on by itself; the outcome arrives through `changed`.
    QCoro::Task<> selecting = selectAccount(uid);
    Q_UNUSED(selecting);
}
