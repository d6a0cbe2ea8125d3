#include "app_paths.h"
#include "sip_service.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    QApplication::setApplicationDisplayName(QStringLiteral("Halvora Torvi"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    SipService service;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &SipService::dispose);

    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(
        QStringLiteral("startMinimized"), app.arguments().contains(QStringLiteral("--minimized")));
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
