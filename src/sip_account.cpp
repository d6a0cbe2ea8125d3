/*
 * Works out how a SIP line presents itself: its title, whether it can be registered, and its
 * registration result, where an event sets status and text together and a failure takes its text
 * from the SIP code.
 */
#include "sip_account.h"

#include "sip_ffi.h"

QString SipAccount::title() const {
    if (!label.isEmpty())
        return label;
    return user + QLatin1Char('@') + domain;
}

bool SipAccount::isConfigured() const {
    return !domain.isEmpty() && !user.isEmpty();
}

void SipAccount::applyRegistrationEvent(const SipEvent &event) {
    if (event.state == 1) {
        status = RegistrationStatus::registered;
        // Without this, the text of an earlier failure would stay on a registered line.
        statusText.clear();
    } else {
        status = RegistrationStatus::failed;
        statusText = registrationFailureText(event.code, event.text);
    }
}

QString registrationFailureText(int code, const QString &reason) {
    QString text;
    switch (code) {
    case 401:
    case 403:
        text = QStringLiteral("Kullanıcı adı veya şifre hatalı");
        break;
    case 404:
        text = QStringLiteral("Hesap sunucuda bulunamadı");
        break;
    case 408:
    case 504:
        text = QStringLiteral("Sunucuya ulaşılamıyor (adres veya port yanlış olabilir)");
        break;
    case 503:
        text = QStringLiteral("Sunucu şu anda hizmet veremiyor");
        break;
    default:
        // Code 500 with no reason gives "Kayıt başarısız (SIP 500)"; a given reason is shown
        // untranslated.
        text = reason.isEmpty() ? QStringLiteral("Kayıt başarısız") : reason;
        break;
    }
    return text + QStringLiteral(" (SIP %1)").arg(code);
}
