#pragma once

#include <QString>

#include <optional>

namespace AppPaths {

// Sets the organisation and application names that the per-user folders and
// the preference store are named after.
void applyIdentity();

// Everything the program writes from now on is the user's alone: files are
// created readable and writable by the user only, folders open to the user
// only (on Linux, the process's file mode mask). What earlier versions left
// open in the per-user folders (the preference file, the database, the
// engine's log, which holds whole SIP messages) is closed too.
void keepFilesPrivate();

// The per-user application-support folder (on Linux under
// $XDG_DATA_HOME/Halvora/Torvi). Not created here.
QString appSupportDir();

// The folder of shared files installed with the program: on Linux
// <exe>/../share/halvora-torvi, on Windows <exe>/data/halvora-torvi. The build
// tree has the same shape, so a built and an installed program both find it.
QString assetRoot();

// <assetRoot>/assets/sounds.
QString soundDir();

// The full path of name in folder when that file exists.
std::optional<QString> existingFile(const QString &folder, const QString &name);

} // namespace AppPaths
