#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace AppPaths {

void applyIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Halvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Torvi"));
}

QString appSupportDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString assetRoot() {
    const QDir exeDir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_WIN)
    return QDir::cleanPath(exeDir.filePath(QStringLiteral("data/halvora-torvi")));
#else
    return QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/halvora-torvi")));
#endif
}

QString soundDir() {
    return QDir(assetRoot()).filePath(QStringLiteral("assets/sounds"));
}

std::optional<QString> existingFile(const QString &folder, const QString &name) {
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace AppPaths
