/*
 * Names the application, derives its folders from that name and from the executable's place, and
 * closes the per-user ones to other users. applyIdentity comes first, because Qt builds the
 * per-user paths from the names it sets.
 */
#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#endif

namespace AppPaths {

void applyIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Halvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Torvi"));
}

void keepFilesPrivate() {
#if !defined(Q_OS_WIN)
    ::umask(077);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions ownerFolder = ownerOnly | QFileDevice::ExeOwner;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString organisation = QCoreApplication::organizationName();
    // The data folder, its parent named after the organisation, and the organisation's folder
    // under the configuration path.
    const QDir ownFolders[] = {QDir(appSupportDir()), QDir(QFileInfo(appSupportDir()).path()),
                               QDir(config + QLatin1Char('/') + organisation)};
    // The mask affects new files only, so existing entries are changed here, one level deep; a
    // subfolder closed to others also shuts off what lies inside it.
    for (const QDir &folder : ownFolders) {
        if (!folder.exists())
            continue;
        QFile::setPermissions(folder.path(), ownerFolder);
        for (const QFileInfo &entry :
             folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            QFile::setPermissions(entry.filePath(), entry.isDir() ? ownerFolder : ownerOnly);
    }
#endif
}

QString appSupportDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString assetRoot() {
    const QDir exeDir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_WIN)
    return QDir::cleanPath(exeDir.filePath(QStringLiteral("data/halvora-torvi")));
#else
    // cleanPath resolves the ".." in the text alone: /opt/x/bin gives /opt/x/share/halvora-torvi,
    // whether or not that folder exists.
    return QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/halvora-torvi")));
#endif
}

QString soundDir() {
    return QDir(assetRoot()).filePath(QStringLiteral("assets/sounds"));
}

std::optional<QString> existingFile(const QString &folder, const QString &name) {
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(name));
    // A folder of that name counts as missing too.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace AppPaths
