#pragma once
// Shared pieces of the test programs: a throw-away home for every per-user
// folder, and a capture of the program's diagnostic lines.

#include "app_paths.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the home, per-user data and configuration folders into a temporary folder
// for the life of the object and gives the program its real identity.
class ThrowawayHome {
public:
    ThrowawayHome() { use(dir.path()); }
    // A home at a fixed path, emptied first and left behind, for output that
    // shows paths and must be the same in every run.
    explicit ThrowawayHome(const QString &fixedPath) : fixed(fixedPath) {
        QDir(fixed).removeRecursively();
        QDir().mkpath(fixed);
        use(fixed);
    }
    QString path() const { return fixed.isEmpty() ? dir.path() : fixed; }

private:
    static void use(const QString &home) {
        const QDir root(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        AppPaths::applyIdentity();
    }

    QTemporaryDir dir;
    QString fixed;
};

// Collects the lines logged while it exists; nothing reaches the console.
class LogCapture {
public:
    LogCapture() {
        current() = this;
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList lines;

private:
    static LogCapture *&current() {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        if (current())
            current()->lines.append(message);
    }
    QtMessageHandler previous = nullptr;
};
