// What an incoming INVITE asks about being answered at once (intercom,
// paging): its Call-Info and Alert-Info fields, and where it came from, read
// by the screen in front of liblinphone (sip_screen.cpp) and taken by the
// call's report of its arrival.
#pragma once

#include <belle-sip/belle-sip.h>

#include <optional>
#include <string>

namespace torvi {

struct IntercomAsk {
    std::string callInfo;  // the first Call-Info field's value ("" when none)
    std::string alertInfo; // the first Alert-Info field's value
    // The top Via as the request arrived: the sender's address (received=,
    // else the sent-by host) and port (rport=, else the sent-by port; 0:
    // none given).
    std::string viaHost;
    int viaPort = 0;
};

// Seconds after which the fields ask for the call to be answered: Call-Info
// with answer-after=N, or an Alert-Info naming auto answer (info=
// alert-autoanswer, or the words "auto answer"): 0. nullopt: they do not ask.
std::optional<int> answerAfterOf(const std::string &callInfo, const std::string &alertInfo);

// true when host:port (as the request's top Via gives them) is the line's
// server: domain is "host", "host:port" or "[v6]:port"; its name resolved.
// A port not given is the transport's default.
bool isLineServer(const std::string &domain, const std::string &transport, const std::string &host,
                  int port);

// Keeps what a new INVITE (no To tag) carries, under its Call-ID; the last
// few are kept. Any thread.
void noteInvite(belle_sip_message_t *message);
// Takes (and forgets) what was kept for the Call-ID.
std::optional<IntercomAsk> takeInvite(const std::string &callId);

} // namespace torvi
