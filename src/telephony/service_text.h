#pragma once

#include "l10n.h"

#include <QString>

#include <functional>
#include <utility>

// A text the service shows, kept as the way to write it rather than as
// written, so that a message already on screen follows a change of the UI
// language: in() writes it in the language asked for. Made from a plain
// QString (the engine's own reason phrase, a database's error) it is that
// text in every language.
class ServiceText {
public:
    ServiceText() = default;
    // Implicit, so that a plain text can stand wherever a ServiceText does.
    ServiceText(const QString &plain) {
        if (!plain.isEmpty())
            write = [plain](AppLang) {
                return plain;
            };
    }
    ServiceText(const char *plain) : ServiceText(QString::fromUtf8(plain)) {}
    explicit ServiceText(std::function<QString(AppLang)> writer) : write(std::move(writer)) {}

    // The text of key, with its %1 (and %2) filled in.
    static ServiceText of(TextKey key, const QString &a = {}, const QString &b = {}) {
        return ServiceText([key, a, b](AppLang lang) {
            QString text = T(lang, key);
            if (!b.isNull())
                return text.arg(a, b);
            if (!a.isNull())
                return text.arg(a);
            return text;
        });
    }

    QString in(AppLang lang) const { return write ? write(lang) : QString(); }
    bool isEmpty() const { return !write; }
    void clear() {
        write = nullptr;
        call = -1;
        unplugged = false;
    }

    // What the message is about, so that it can go once that is over: a
    // call (until it ends), or a device unplugged during a call (until it
    // is back or the calls have ended).
    ServiceText aboutCall(int callId) const {
        ServiceText text = *this;
        text.call = callId;
        return text;
    }
    ServiceText aboutUnpluggedDevice() const {
        ServiceText text = *this;
        text.unplugged = true;
        return text;
    }
    bool isAboutCall(int callId) const { return write && call == callId; }
    bool isAboutUnpluggedDevice() const { return write && unplugged; }

private:
    std::function<QString(AppLang)> write;
    int call = -1;
    bool unplugged = false;
};
