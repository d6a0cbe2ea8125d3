#pragma once
// The one table of texts that the telephony service shows: errors under the
// dial pad and the settings, a line's registration status, and the failure
// texts of calls and recordings. They are Turkish in every UI language.
// Composed texts hold their arguments as %1.

#include <QString>

namespace ServiceTexts {

// --- the engine ------------------------------------------------------------
inline const QString engineStartFailed = QStringLiteral("Ses motoru başlatılamadı (hata kodu: %1)");
inline const QString engineLoadFailed = QStringLiteral("Ses motoru yüklenemedi: %1");

// --- lines -----------------------------------------------------------------
inline const QString noLine = QStringLiteral("Önce bir hesaba bağlanmalısınız");
// %1: the line's title.
inline const QString lineNotConnected = QStringLiteral("%1 hattı bağlı değil");
inline const QString accountAddFailed = QStringLiteral("Hesap eklenemedi (hata kodu: %1)");
inline const QString noLineSwitchDuringCall = QStringLiteral("Görüşme sürerken hat değiştirilemez");

// Registration failures, followed by " (SIP code)".
inline const QString wrongCredentials = QStringLiteral("Kullanıcı adı veya şifre hatalı");
inline const QString accountNotFound = QStringLiteral("Hesap sunucuda bulunamadı");
inline const QString serverUnreachable =
    QStringLiteral("Sunucuya ulaşılamıyor (adres veya port yanlış olabilir)");
inline const QString serverUnavailable = QStringLiteral("Sunucu şu anda hizmet veremiyor");
inline const QString registrationFailed = QStringLiteral("Kayıt başarısız");

// --- calls -----------------------------------------------------------------
inline const QString callStartFailed = QStringLiteral("Arama başlatılamadı (hata kodu: %1)");
inline const QString transferNeedsConnectedCall =
    QStringLiteral("Transfer için görüşmenin bağlanmış olması gerekir");
inline const QString transferFailed = QStringLiteral("Transfer başarısız (hata kodu: %1)");
inline const QString handOverNeedsConnectedTarget =
    QStringLiteral("Aktarmadan önce hedefle görüşme kurulmalı");
inline const QString handOverFailed = QStringLiteral("Aktarma başarısız (hata kodu: %1)");
// How a transfer under way ended.
inline const QString transferTargetNotReached =
    QStringLiteral("Aktarım tamamlanamadı: hedefe ulaşılamadı, görüşme sürüyor");
inline const QString holdFailed = QStringLiteral("Arama beklemeye alınamadı");
inline const QString resumeFailed = QStringLiteral("Arama beklemeden çıkarılamadı");
inline const QString transferRefused =
    QStringLiteral("Karşı taraf aktarımı kabul etmedi, görüşme sürüyor");
inline const QString callTransferred = QStringLiteral("Görüşme aktarıldı");
inline const QString conferenceNeedsActiveCalls =
    QStringLiteral("Konferans için her iki görüşme de aktif olmalı");
inline const QString conferenceFailed = QStringLiteral("Konferans kurulamadı (hata kodu: %1)");
// The remote party of an incoming call that named none.
inline const QString unknownNumber = QStringLiteral("Bilinmeyen numara");
// The caller id of an empty remote-party text.
inline const QString unknownCaller = QStringLiteral("Bilinmeyen");

// Call failures by SIP code, followed by " (SIP code)".
inline const QString callNotAllowed = QStringLiteral("Arama yetkiniz yok");
inline const QString numberNotFound = QStringLiteral("Numara bulunamadı");
inline const QString noAnswer = QStringLiteral("Karşı taraf yanıt vermedi");
inline const QString busy = QStringLiteral("Hat meşgul");
inline const QString callCancelled = QStringLiteral("Arama iptal edildi");
inline const QString serverCouldNotRoute = QStringLiteral("Sunucu aramayı yönlendiremedi");
inline const QString callFailed = QStringLiteral("Arama başarısız");

// --- media -----------------------------------------------------------------
inline const QString audioDeviceFailed =
    QStringLiteral("Ses cihazı ayarlanamadı (kod: %1). Cihaz çıkarılmış olabilir.");

// --- recording -------------------------------------------------------------
inline const QString recordingFolderUnwritable = QStringLiteral("Kayıt klasörüne yazılamadı: %1");
// Windows file errors, followed by ":\n" and the path.
inline const QString fileNotCreated = QStringLiteral("Dosya oluşturulamadı");
inline const QString folderNotReachable = QStringLiteral("Kayıt klasörüne erişilemedi");
inline const QString folderNotWritable = QStringLiteral("Kayıt klasörüne yazma izni yok");
inline const QString diskFull = QStringLiteral("Diskte yeterli alan yok");
inline const QString fileNotWritten = QStringLiteral("Dosya yazılamadı (Windows hatası %1)");
inline const QString alreadyRecording = QStringLiteral("Zaten kayıt sürüyor");
inline const QString recordingNeedsConnectedCall =
    QStringLiteral("Görüşme bağlanmadan kayıt başlatılamaz");
// Followed by the path.
inline const QString recordingPathUnusable =
    QStringLiteral("Kayıt klasörünün yolu kullanılamıyor:\n");
inline const QString recordingStartFailed = QStringLiteral("Kayıt başlatılamadı (kod: %1)");

// --- history ---------------------------------------------------------------
inline const QString historyOpenFailed = QStringLiteral("Çağrı geçmişi açılamadı: %1");
// Why an import stopped: %1 is the database's own error.
inline const QString phoneBookWriteFailed = QStringLiteral("Rehber kaydedilemedi: %1");
inline const QString phoneBookNotOpen =
    QStringLiteral("Rehber kaydedilemedi: veritabanı açık değil");

} // namespace ServiceTexts
