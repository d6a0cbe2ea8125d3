// Subscriptions at a line's server: "message-summary" (RFC 3842) for the
// line's own voicemail, taken out when the line registers, and "dialog"
// (RFC 4235) for each watched colleague. liblinphone sends, refreshes and
// ends them; their NOTIFY bodies are read here and become voicemail and
// line-status events. A voicemail server may also send its summary without
// a subscription; it counts when it is addressed to one of our lines and
// the packet came from that line's own server.
#include "engine.h"

#include "engine_support.h"
#include "event_bodies.h"
#include "log_sink.h"

#include <belle-sip/belle-sip.h>

#include <cstdint>
#include <string>

namespace torvi {

namespace {

using namespace std::chrono_literals;

// In seconds, as the expiry time that create_subscribe takes.
constexpr int kSubscriptionExpires = 3600;
// A subscription the server ended is taken out again after this long.
constexpr auto kResubscribeAfter = 30s;

// subscribe looks up the line's proxy config by this key, so the line must have been set up with
// exactly the same text; account 3 gives "torvi-line-3". With any other key the lookup finds
// nothing and no subscription is made.
std::string idKeyOf(int accountId) {
    return "torvi-line-" + std::to_string(accountId);
}

// user@host of an address, for comparing a NOTIFY's recipient with a line.
std::string userAtHost(const LinphoneAddress *address) {
    if (!address)
        return {};
    const char *user = linphone_address_get_username(address);
    const char *host = linphone_address_get_domain(address);
    return lower(std::string(user ? user : "") + "@" + (host ? host : ""));
}

std::string bareHost(const char *host) {
    std::string text = lower(host ? host : "");
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    return text;
}

// Whether a request whose top Via is given came from host:port. belle-sip
// writes the packet's source address into received whenever the Via names
// another host, and its source port into rport when the sender asked for
// it; a sender that did not ask is held to the port its Via gives.
bool cameFrom(const char *topVia, const std::string &host, int port) {
    if (!topVia || !*topVia)
        return false;
    belle_sip_header_via_t *via =
        belle_sip_header_via_parse(("Via: " + std::string(topVia)).c_str());
    if (!via)
        return false;
    belle_sip_object_ref(via);
    const char *received = belle_sip_header_via_get_received(via);
    const std::string source = bareHost(received ? received : belle_sip_header_via_get_host(via));
    const bool samePort =
        belle_sip_header_via_get_listening_port(via) == port &&
        (belle_sip_header_via_get_rport(via) <= 0 || belle_sip_header_via_get_rport(via) == port);
    belle_sip_object_unref(via);
    return source == host && samePort;
}

} // namespace

// A summary nobody subscribed to counts only from the line's server (the
// registrar it registers with): the top Via as the SIP stack fixed it up
// must give that server's address and port. A server known by name only is
// not trusted this way; its summaries come through the subscription.
bool Engine::fromLineServer(int accountId, LinphoneEvent *event) const {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return false;
    const LinphoneAccountParams *params = linphone_account_get_params(it->second.account);
    const LinphoneAddress *server = linphone_account_params_get_server_address(params);
    if (!server)
        return false;
    int port = linphone_address_get_port(server);
    if (port <= 0)
        port = it->second.transport == "tls" ? 5061 : 5060;
    return cameFrom(linphone_event_get_custom_header(event, "Via"),
                    bareHost(linphone_address_get_domain(server)), port);
}

std::string Engine::lineIdKey(int accountId) {
    return idKeyOf(accountId);
}

// On success the caller holds the reference and must store the pointer: endSubscription or
// onSubscriptionState gives it back later. On failure the result is null, with no entry left in
// subscriptions_ and nothing to release.
LinphoneEvent *Engine::subscribe(int accountId, const LinphoneAddress *resource, const char *event,
                                 const char *accept) {
    LinphoneProxyConfig *config =
        linphone_core_get_proxy_config_by_idkey(core_, idKeyOf(accountId).c_str());
    if (!config || !resource)
        return nullptr;
    LinphoneEvent *subscription =
        linphone_core_create_subscribe_2(core_, resource, config, event, kSubscriptionExpires);
    if (!subscription)
        return nullptr;
    linphone_event_add_custom_header(subscription, "Accept", accept);
    // Sending reports its first state at once, so the subscription must be
    // known by then.
    subscriptions_[subscription] = SubscriptionOwner{accountId, -1};
    if (linphone_event_send_subscribe(subscription, nullptr) != 0) {
        subscriptions_.erase(subscription);
        linphone_event_unref(subscription);
        return nullptr;
    }
    return subscription;
}

// The caller's pointer is cleared and the entry removed before terminating, because terminating
// reports a state change. onSubscriptionState then finds no owner, so it neither releases the
// event a second time nor plans a retry for a subscription that was ended on purpose.
void Engine::endSubscription(LinphoneEvent *&subscription) {
    if (!subscription)
        return;
    LinphoneEvent *ending = subscription;
    subscription = nullptr;
    subscriptions_.erase(ending);
    // Only a subscription that is still under way or active is terminated; one that failed or
    // ended already just has its reference released.
    const LinphoneSubscriptionState state = linphone_event_get_subscription_state(ending);
    if (state == LinphoneSubscriptionActive || state == LinphoneSubscriptionOutgoingProgress ||
        state == LinphoneSubscriptionPending || state == LinphoneSubscriptionExpiring)
        linphone_event_terminate(ending);
    linphone_event_unref(ending);
}

// Does nothing while the line already holds a voicemail subscription, so a repeated registration
// does not take out a second one.
void Engine::startVoicemail(int accountId) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end() || it->second.voicemail)
        return;
    const LinphoneAccountParams *params = linphone_account_get_params(it->second.account);
    const LinphoneAddress *own = linphone_account_params_get_identity_address(params);
    it->second.voicemail =
        subscribe(accountId, own, "message-summary", "application/simple-message-summary");
    // The retry time is used up even when subscribe returned null, so retrySubscriptions does not
    // try again on every pass.
    it->second.voicemailRetryAt.reset();
}

int Engine::watchLine(int accountId, const std::string &target) {
    auto it = accounts_.find(accountId);
    if (it == accounts_.end())
        return TORVI_RESULT_UNKNOWN_ACCOUNT;
    if (target.empty())
        return TORVI_RESULT_BAD_TARGET;
    // The address is built here only to refuse a target that gives none. The watch keeps the text,
    // and startWatch builds the address afresh.
    AddressRef address(targetAddress(it->second, target));
    if (!address)
        return TORVI_RESULT_BAD_TARGET;
    const int id = nextWatchId_++;
    Watch watch;
    watch.accountId = accountId;
    watch.target = target;
    // The watch must be stored before startWatch, which looks it up by number. On a line that is
    // not registered it simply waits here until startSubscriptions; the caller gets its number
    // either way.
    watches_[id] = std::move(watch);
    if (it->second.lastState == TORVI_REGISTRATION_REGISTERED)
        startWatch(id);
    return id;
}

void Engine::startWatch(int watchId) {
    auto it = watches_.find(watchId);
    // An unknown watch is turned into an unknown account, so the one check below covers both and
    // is made before the watch's iterator is used.
    auto account = it == watches_.end() ? accounts_.end() : accounts_.find(it->second.accountId);
    if (account == accounts_.end() || it->second.subscription)
        return;
    AddressRef address(targetAddress(account->second, it->second.target));
    it->second.retryAt.reset();
    it->second.subscription =
        subscribe(it->second.accountId, address.get(), "dialog", "application/dialog-info+xml");
    // subscribe enters the owner with watch number -1, which marks a voicemail subscription. The
    // real number is filled in here, and onNotify needs it to pass dialog bodies to this watch.
    if (it->second.subscription)
        subscriptions_[it->second.subscription].watchId = watchId;
}

// The subscription ends before the watch is erased, as the watch holds the pointer to it. No
// further line-status event is sent for the watch.
int Engine::unwatchLine(int watchId) {
    auto it = watches_.find(watchId);
    if (it == watches_.end())
        return TORVI_RESULT_UNKNOWN_WATCH;
    endSubscription(it->second.subscription);
    watches_.erase(it);
    return TORVI_RESULT_OK;
}

// The line registered: its voicemail and the watches on it start.
void Engine::startSubscriptions(int accountId) {
    startVoicemail(accountId);
    // startWatch changes the watch's fields but adds and removes none, so it can be called while
    // walking the map.
    for (auto &[id, watch] : watches_) {
        if (watch.accountId == accountId)
            startWatch(id);
    }
}

// The line goes: its subscriptions end first (liblinphone would keep them).
void Engine::endSubscriptions(int accountId) {
    auto account = accounts_.find(accountId);
    if (account != accounts_.end())
        endSubscription(account->second.voicemail);
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->second.accountId == accountId) {
            endSubscription(it->second.subscription);
            // Watches are removed here, not paused: a later registration does not bring them back.
            // erase returns the next entry, so the loop steps forward only in the other branch.
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
}

void Engine::endAllSubscriptions() {
    for (auto &[id, account] : accounts_)
        endSubscription(account.voicemail);
    for (auto &[id, watch] : watches_)
        endSubscription(watch.subscription);
    watches_.clear();
}

void Engine::onNotify(LinphoneEvent *event, const std::string &name, const std::string &body) {
    const auto known = subscriptions_.find(event);
    if (name == "message-summary") {
        int accountId = -1;
        if (known != subscriptions_.end()) {
            accountId = known->second.accountId;
        } else {
            // Unsolicited: it counts for the line it is addressed to.
            const std::string to = userAtHost(linphone_event_get_to(event));
            for (const auto &[id, account] : accounts_) {
                const LinphoneAccountParams *params = linphone_account_get_params(account.account);
                if (userAtHost(linphone_account_params_get_identity_address(params)) == to)
                    accountId = id;
            }
            if (accountId < 0) {
                LogSink::get().info("voicemail: a summary for none of our lines was ignored");
                return;
            }
            if (!fromLineServer(accountId, event)) {
                LogSink::get().info("voicemail: a summary for line " + std::to_string(accountId) +
                                    " from outside its server was ignored");
                return;
            }
        }
        const std::optional<MessageSummary> summary = parseMessageSummary(body);
        if (!summary) {
            LogSink::get().info("voicemail: line " + std::to_string(accountId) +
                                " got a summary that could not be read; ignored");
            return;
        }
        LogSink::get().info("voicemail: line " + std::to_string(accountId) + " has " +
                            std::to_string(summary->newMessages) + " new, " +
                            std::to_string(summary->oldMessages) + " old");
        events().push(
            TORVI_EVENT_VOICEMAIL, accountId,
            summary->waiting && summary->newMessages < 0 ? -1 : std::max(summary->newMessages, 0),
            summary->oldMessages, accountId, summary->account);
        return;
    }
    if (name != "dialog" || known == subscriptions_.end() || known->second.watchId < 0)
        return;
    auto watch = watches_.find(known->second.watchId);
    if (watch == watches_.end())
        return;
    const std::optional<DialogInfo> info = parseDialogInfo(body);
    if (!info || !watch->second.tracker.apply(*info))
        return;
    reportWatch(watch->first, watch->second);
}

// Sends an event only when the activity or the ringing caller differs from the last report, so a
// NOTIFY that repeats the known state stays silent. A new caller alone is enough for an event.
void Engine::reportWatch(int watchId, Watch &watch) {
    const int activity = static_cast<int>(watch.tracker.activity());
    const std::string caller = watch.tracker.ringingCaller();
    if (activity == watch.reported && caller == watch.reportedCaller)
        return;
    watch.reported = activity;
    watch.reportedCaller = caller;
    events().push(TORVI_EVENT_LINE_STATUS, watchId, activity, 0, watch.accountId, caller);
}

void Engine::onSubscriptionState(LinphoneEvent *event, LinphoneSubscriptionState state) {
    const auto known = subscriptions_.find(event);
    if (known == subscriptions_.end())
        return; // an unsolicited NOTIFY's passing event, or one we ended
    if (state != LinphoneSubscriptionError && state != LinphoneSubscriptionTerminated)
        return;
    // Copied, because erasing the entry below invalidates the iterator.
    const SubscriptionOwner owner = known->second;
    // Only the status code is kept: a phrase read from the error information
    // does not outlive the next reading of it.
    const LinphoneErrorInfo *error = linphone_event_get_error_info(event);
    const int code = error ? linphone_error_info_get_protocol_code(error) : 0;
    subscriptions_.erase(known);
    // A subscription that ended at second 100 is due again at second 130, on the first
    // retrySubscriptions call from then on.
    const auto retryAt = std::chrono::steady_clock::now() + kResubscribeAfter;
    if (owner.watchId < 0) {
        auto account = accounts_.find(owner.accountId);
        // Only the subscription the account holds is released here. One that subscribe is still
        // sending is not stored yet, and subscribe releases it itself if sending fails.
        if (account == accounts_.end() || account->second.voicemail != event)
            return;
        linphone_event_unref(event);
        account->second.voicemail = nullptr;
        LogSink::get().info("voicemail: line " + std::to_string(owner.accountId) +
                            " has no voicemail subscription (" + std::to_string(code) + ")");
        // A server that does not know the event is not asked again.
        if (state == LinphoneSubscriptionTerminated)
            account->second.voicemailRetryAt = retryAt;
        return;
    }
    auto watch = watches_.find(owner.watchId);
    if (watch == watches_.end() || watch->second.subscription != event)
        return;
    linphone_event_unref(event);
    watch->second.subscription = nullptr;
    // What the old subscription told is no longer known to hold, so the watch falls back to the
    // state of a fresh tracker. reportWatch tells the program if that differs from what it was
    // last shown.
    watch->second.tracker = DialogTracker();
    reportWatch(watch->first, watch->second);
    LogSink::get().info("line status: watch " + std::to_string(owner.watchId) + " ended (" +
                        std::to_string(code) + ")");
    // As with voicemail, an error plans no retry; only a subscription that was running and got
    // terminated is renewed.
    if (state == LinphoneSubscriptionTerminated)
        watch->second.retryAt = retryAt;
}

// Subscriptions the server ended are taken out again after a while.
void Engine::retrySubscriptions(std::chrono::steady_clock::time_point now) {
    for (auto &[id, account] : accounts_) {
        // A retry that falls due while the line is not registered keeps its time and is made once
        // the line is registered again.
        if (account.voicemailRetryAt && now >= *account.voicemailRetryAt &&
            account.lastState == TORVI_REGISTRATION_REGISTERED)
            startVoicemail(id);
    }
    for (auto &[id, watch] : watches_) {
        if (!watch.retryAt || now < *watch.retryAt)
            continue;
        auto account = accounts_.find(watch.accountId);
        if (account != accounts_.end() &&
            account->second.lastState == TORVI_REGISTRATION_REGISTERED)
            startWatch(id);
    }
}

} // namespace torvi
