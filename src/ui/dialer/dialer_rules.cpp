// The dialer's notice and line chip.
#include "dialer_rules.h"

#include "home_screen_rules.h"
#include "sip_service.h"

namespace screen {

QString dialerNotice(const SipService &service, AppLang lang) {
    if (service.registered())
        return {};
    if (service.accounts().isEmpty())
        return T(lang, TextKey::connectToCall);
    const SipAccount *line = service.activeAccount();
    // Only these two states name the line; any other unregistered state, or one without a reason
    // text, falls through to the general notice.
    if (line && (line->status == RegistrationStatus::failed ||
                 line->status == RegistrationStatus::waitingForKeyring)) {
        const QString reason =
            line->statusSource.isEmpty() ? line->statusText : line->statusSource.in(lang);
        // Title and reason go into one arg call, so a %2 in the title is not replaced by the
        // reason.
        if (!reason.isEmpty())
            return T(lang, TextKey::lineFailedWithReason).arg(line->title(), reason);
    }
    return T(lang, TextKey::noAccountBound);
}

LineChip lineChip(const SipService &service) {
    const SipAccount *line = service.activeAccount();
    LineChip chip;
    // A single account hides the chip, though its title and colour are still filled in; two
    // accounts with none active give a hidden grey chip.
    chip.shown = service.accounts().size() > 1 && line;
    chip.title = line ? line->title() : QString();
    chip.color = line ? statusOf(line->status).color : grey;
    return chip;
}

} // namespace screen
