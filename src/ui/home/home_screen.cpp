// Mounting the home screen: the loads, the version and the default folder.
#include "home_screen.h"

#include "app_paths.h"
#include "qml_singletons.h"
#include "settings_rules.h"
#include "sip_service.h"

#include <QCoreApplication>
#include <QTimer>

#ifndef TORVI_BUILD_NUMBER
#define TORVI_BUILD_NUMBER ""
#endif

HomeScreen::HomeScreen(QObject *parent) : HomeScreen(ui::service(), parent) {}

HomeScreen::HomeScreen(SipService &service, QObject *parent) : QObject(parent), service(service) {}

void HomeScreen::componentComplete() {
    // Both loads run on by themselves; each notifies when it is done.
    QCoro::Task<> history = service.openHistory();
    QCoro::Task<> lines = service.loadAccounts();
    Q_UNUSED(history);
    Q_UNUSED(lines);
    // The start-up reads come after the window has its options; one that
    // would finish after this object is gone is dropped with it.
    QTimer::singleShot(0, this, [this] {
        loadVersion();
        loadDefaultDir();
    });
}

void HomeScreen::loadVersion() {
    version = settings::versionText(QCoreApplication::applicationVersion(),
                                    QStringLiteral(TORVI_BUILD_NUMBER));
    emit changed();
}

void HomeScreen::loadDefaultDir() {
    recordingDir = service.resolveRecordingDirectory();
    emit changed();
}

QUrl HomeScreen::logoUrl() {
    // None when the file is missing: the title bar then writes "Torvi".
    const std::optional<QString> path = AppPaths::existingFile(
        AppPaths::assetRoot() + QStringLiteral("/assets/icons"), QStringLiteral("logo.png"));
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}
