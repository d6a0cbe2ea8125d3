// The desktop's opener on Linux: xdg-open, which hands the address to the
// desktop's browser (through the desktop's own tool or the portal) and tells
// by its exit status whether that worked.
#include "link_opener.h"

#include "torvi_log.h"

#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

namespace desktop {

namespace {

// The opener's path; empty when there is none on PATH.
QString findOpener() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

void prepare(QProcess &process) {
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// Whether the opener ended by itself with status 0; logs why not.
bool reportedSuccess(const QProcess &process) {
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    torviLog(QStringLiteral("[Torvi] openLink: %1 failed (%2, exit code %3)")
                 .arg(process.program(), process.exitStatus() == QProcess::NormalExit
                                             ? QStringLiteral("ended")
                                             : QStringLiteral("crashed"))
                 .arg(process.exitCode()));
    return false;
}

void logNotStarted(const QProcess &process) {
    torviLog(QStringLiteral("[Torvi] openLink: %1 did not start: %2")
                 .arg(process.program(), process.errorString()));
}

// An opener still running at the timeout has started something that keeps
// it waiting (on some desktops, the browser itself): the link is taken as
// opened, and the opener is left to end in its own time.
void letRun(QProcess *process, std::chrono::milliseconds timeout) {
    torviLog(QStringLiteral("[Torvi] openLink: %1 still running after %2 ms, taken as opened")
                 .arg(process->program())
                 .arg(timeout.count()));
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

} // namespace

QCoro::Task<bool> openLink(QUrl url, std::chrono::milliseconds timeout) {
    const QString opener = findOpener();
    if (opener.isEmpty()) {
        torviLog(QLatin1String("[Torvi] openLink: no xdg-open on PATH"));
        co_return false;
    }
    // Owned here until it ends, or by itself when it outlives the timeout.
    auto *process = new QProcess;
    prepare(*process);
    const QStringList arguments(QString::fromUtf8(url.toEncoded()));
    if (!co_await qCoro(process).start(opener, arguments, QIODevice::ReadOnly)) {
        logNotStarted(*process);
        process->deleteLater();
        co_return false;
    }
    if (!co_await qCoro(process).waitForFinished(timeout)) {
        letRun(process, timeout);
        co_return true;
    }
    const bool opened = reportedSuccess(*process);
    process->deleteLater();
    co_return opened;
}

} // namespace desktop
