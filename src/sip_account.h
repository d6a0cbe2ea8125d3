#pragma once

#include <QString>

#include <optional>

struct SipEvent;

enum class RegistrationStatus { idle, registering, registered, failed };

// Media encryption of a line; the number is what is stored and what the engine takes.
enum class SrtpMode { disabled = 0, optional = 1, mandatory = 2 };

// One SIP line of the user.
struct SipAccount {
    QString uid;
    QString label;
    QString domain;
    QString user;
    QString password;
    QString displayName;
    QString transport = QStringLiteral("udp");
    SrtpMode srtp = SrtpMode::disabled;

    // Run-time state, never stored.
    std::optional<int> nativeId;
    RegistrationStatus status = RegistrationStatus::idle;
    QString statusText;

    // The user's label, or "user@domain" when there is none.
    QString title() const;
    // Only a line with both a domain and a user is ever registered.
    bool isConfigured() const;

    // Takes a registration event of the engine: state 1 means registered,
    // anything else is a failure with a Turkish text chosen by the SIP code.
    void applyRegistrationEvent(const SipEvent &event);
};

// The Turkish failure text shown under a line whose registration failed.
QString registrationFailureText(int code, const QString &reason);
