// The screen in front of liblinphone (see sip_screen.h), and where it sits:
// belle-sip hands every message it has read to
// belle_sip_provider_dispatch_message(), which passes it to the listeners of
// the provider, liblinphone's first. The engine defines a function of that
// name: belle-sip calls it through its own symbol table, so the engine's
// definition (in a library loaded before belle-sip) is the one that runs,
// screens the message and hands what passes to belle-sip's own.
#include "sip_screen.h"

#include "intercom_ask.h"
#include "log_sink.h"

#include <dlfcn.h>

#include <vector>

namespace torvi {

namespace {

// true when the object, as the SIP stack writes it, is longer than limit.
bool longerThan(void *object, std::size_t limit) {
    std::vector<char> buffer(limit + 2);
    std::size_t offset = 0;
    const belle_sip_error_code status = belle_sip_object_marshal(
        static_cast<belle_sip_object_t *>(object), buffer.data(), buffer.size() - 1, &offset);
    return status != BELLE_SIP_OK || offset > limit;
}

} // namespace

std::optional<Refusal> screenMessage(belle_sip_message_t *message) {
    if (belle_sip_message_is_request(message)) {
        auto *request = BELLE_SIP_REQUEST(message);
        belle_sip_uri_t *uri = belle_sip_request_get_uri(request);
        if (uri && longerThan(uri, kMaxAddressFieldLength))
            return Refusal{400, "Request-URI Too Long",
                           "Request-URI over " + std::to_string(kMaxAddressFieldLength) +
                               " characters"};
    }
    std::optional<Refusal> refusal;
    belle_sip_list_t *headers = belle_sip_message_get_all_headers(message);
    for (belle_sip_list_t *it = headers; it && !refusal; it = it->next) {
        auto *header = static_cast<belle_sip_header_t *>(it->data);
        const bool address = BELLE_SIP_OBJECT_IS_INSTANCE_OF(header, belle_sip_header_address_t);
        const std::size_t limit = address ? kMaxAddressFieldLength : kMaxFieldLength;
        if (longerThan(header, limit)) {
            const char *name = belle_sip_header_get_name(header);
            refusal = Refusal{400, "Header Field Too Long",
                              std::string(name ? name : "a header") + " field over " +
                                  std::to_string(limit) + " characters"};
        }
    }
    belle_sip_list_free(headers);
    if (!refusal && belle_sip_message_get_body_size(message) > kMaxBodyLength)
        refusal = Refusal{413, "Request Entity Too Large",
                          "body over " + std::to_string(kMaxBodyLength) + " bytes"};
    if (!refusal && belle_sip_message_is_request(message)) {
        const char *method = belle_sip_request_get_method(BELLE_SIP_REQUEST(message));
        if (method && std::string(method) == "MESSAGE")
            refusal = Refusal{405, "Method Not Allowed", "no text messages taken", kAllowedMethods};
    }
    return refusal;
}

} // namespace torvi

// belle-sip's own function of this name, found once.
using DispatchFn = void (*)(belle_sip_provider_t *, belle_sip_message_t *);

extern "C" __attribute__((visibility("default"))) void
belle_sip_provider_dispatch_message(belle_sip_provider_t *provider, belle_sip_message_t *message) {
    static const auto next =
        reinterpret_cast<DispatchFn>(dlsym(RTLD_NEXT, "belle_sip_provider_dispatch_message"));
    const std::optional<torvi::Refusal> refusal = torvi::screenMessage(message);
    if (!refusal) {
        torvi::noteInvite(message);
        if (next) {
            next(provider, message); // takes the message's reference
            return;
        }
        // Without belle-sip's dispatcher nothing could be handled at all.
        torvi::LogSink::get().warning("sip: no dispatcher for incoming messages");
        belle_sip_object_unref(message);
        return;
    }
    // A request is answered here, statelessly (its retransmissions get the
    // same answer); a response (or an ACK) cannot be answered and is dropped.
    if (belle_sip_message_is_request(message)) {
        auto *request = BELLE_SIP_REQUEST(message);
        const char *method = belle_sip_request_get_method(request);
        const bool ack = method && std::string(method) == "ACK";
        torvi::LogSink::get().warning(std::string(ack ? "sip: dropped ACK" : "sip: refused ") +
                                      (ack ? ""
                                           : std::string(method ? method : "request") + " with " +
                                                 std::to_string(refusal->status)) +
                                      ": " + refusal->why);
        if (!ack) {
            belle_sip_response_t *response =
                belle_sip_response_create_from_request(request, refusal->status);
            belle_sip_response_set_reason_phrase(response, refusal->phrase);
            if (refusal->allow)
                belle_sip_message_add_header(
                    BELLE_SIP_MESSAGE(response),
                    BELLE_SIP_HEADER(belle_sip_header_allow_create(refusal->allow)));
            belle_sip_provider_send_response(provider, response);
        }
    } else {
        torvi::LogSink::get().warning("sip: dropped a response: " + refusal->why);
    }
    belle_sip_object_unref(message);
}
