#include "failure_texts.h"

#include "engine_codes.h"

QString describeCallFailure(int code, const QString &text) {
    QString message;
    switch (code) {
    case 401:
    case 403:
        message = QStringLiteral("Arama yetkiniz yok");
        break;
    case 404:
        message = QStringLiteral("Numara bulunamadı");
        break;
    case 408:
        message = QStringLiteral("Karşı taraf yanıt vermedi");
        break;
    case 486:
        message = QStringLiteral("Hat meşgul");
        break;
    case 487:
        message = QStringLiteral("Arama iptal edildi");
        break;
    case 503:
        message = QStringLiteral("Sunucu aramayı yönlendiremedi");
        break;
    default:
        message = text.isEmpty() ? QStringLiteral("Arama başarısız") : text;
        break;
    }
    return message + QStringLiteral(" (SIP %1)").arg(code);
}

QString describeRecordFailure(int code, const QString &path) {
    const qint64 n = -qint64(code);
    if (n >= EngineResult::fileErrorBase && n <= EngineResult::fileErrorLast) {
        const qint64 e = n - EngineResult::fileErrorBase;
        QString message;
        switch (e) {
        case 2:
            message = QStringLiteral("Dosya oluşturulamadı");
            break;
        case 3:
            message = QStringLiteral("Kayıt klasörüne erişilemedi");
            break;
        case 5:
            message = QStringLiteral("Kayıt klasörüne yazma izni yok");
            break;
        case 112:
            message = QStringLiteral("Diskte yeterli alan yok");
            break;
        default:
            message = QStringLiteral("Dosya yazılamadı (Windows hatası %1)").arg(e);
            break;
        }
        return message + QStringLiteral(":\n") + path;
    }
    switch (code) {
    case EngineResult::alreadyRecording:
        return QStringLiteral("Zaten kayıt sürüyor");
    case EngineResult::callNotConnected:
        return QStringLiteral("Görüşme bağlanmadan kayıt başlatılamaz");
    case EngineResult::unusablePath:
        return QStringLiteral("Kayıt klasörünün yolu kullanılamıyor:\n") + path;
    default:
        return QStringLiteral("Kayıt başlatılamadı (kod: %1)").arg(code);
    }
}
