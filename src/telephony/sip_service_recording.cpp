// Recording the call in focus to a WAV file written by the engine.
#include "sip_service.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace {
bool makeFolder(const QString &folder) {
    return QDir().mkpath(folder);
}
} // namespace

void SipService::toggleRecording() {
    const ActiveCall *call = activeCall();
    if (call && call->recording)
        stopRecording();
    else
        startRecording();
}

QCoro::Task<> SipService::startRecording() {
    const ActiveCall *focus = activeCall();
    if (!focus || !ffi || focus->recording || !focus->isConfirmed())
        co_return;
    const ActiveCall call = *focus;
    const QPointer<SipService> alive(this);
    QString path;
    try {
        path = co_await buildRecordingPath(call);
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        lastError =
            QStringLiteral("Kayıt klasörüne yazılamadı: %1").arg(QString::fromUtf8(e.what()));
        emit changed();
        co_return;
    }
    // The service or the call may have gone while the folder was made.
    if (!alive)
        co_return;
    ActiveCall *live = callById(call.id);
    if (!live || !ffi)
        co_return;
    const int result = ffi->recordStart(call.id, path);
    if (result == 0) {
        live->recording = true;
        live->recordingPath = path;
    } else {
        lastError = describeRecordFailure(result, path);
    }
    emit changed();
}

void SipService::stopRecording() {
    if (!ffi)
        return;
    ffi->recordStop();
    for (ActiveCall &call : calls)
        call.recording = false;
    emit changed();
}

QString SipService::resolveRecordingDirectory() const {
    if (!recordDir.isEmpty())
        return recordDir;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::toNativeSeparators(
        QDir(documents).filePath(QStringLiteral("Halvora Torvi/Kayıtlar")));
}

QCoro::Task<QString> SipService::buildRecordingPath(ActiveCall call) {
    const QString folder = resolveRecordingDirectory();
    // Creating the folder touches the disk: done off the UI thread. The future
    // is a named local: GCC 12 mishandles captured temporaries inside co_await.
    QFuture<bool> making = QtConcurrent::run(&makeFolder, folder);
    const bool created = co_await making;
    if (!created)
        throw std::runtime_error(QDir::toNativeSeparators(folder).toStdString());
    // The caller part keeps only [A-Za-z0-9_+-], so the name can never name
    // another folder, whatever the remote party sent.
    QString caller = fileSafe(callerId(call.remote));
    if (caller.isEmpty())
        caller = QStringLiteral("bilinmeyen");
    const QString name = (call.incoming ? QStringLiteral("gelen") : QStringLiteral("giden")) +
                         QLatin1Char('_') + caller + QLatin1Char('_') + timestamp(call.startedAt) +
                         QStringLiteral(".wav");
    co_return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

QString SipService::timestamp(const QDateTime &time) {
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const auto two = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1-%2-%3_%4-%5-%6")
        .arg(QString::number(d.year()), two(d.month()), two(d.day()), two(t.hour()),
             two(t.minute()), two(t.second()));
}

QString SipService::fileSafe(const QString &text) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_+-]"));
    return QString(text).remove(unsafe);
}

QString SipService::describeRecordFailure(int code, const QString &path) {
    const qint64 n = -qint64(code);
    if (n >= 120000 && n <= 169999) {
        const qint64 e = n - 120000;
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
    case -2:
        return QStringLiteral("Zaten kayıt sürüyor");
    case -3:
        return QStringLiteral("Görüşme bağlanmadan kayıt başlatılamaz");
    case -4:
        return QStringLiteral("Kayıt klasörünün yolu kullanılamıyor:\n") + path;
    default:
        return QStringLiteral("Kayıt başlatılamadı (kod: %1)").arg(code);
    }
}
