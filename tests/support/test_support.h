#pragma once
// Shared pieces of the test programs: a throw-away home for every per-user
// folder, and a capture of the program's diagnostic lines.

#include "app_paths.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the home, per-user data and configuration folders into a temporary folder
// for the life of the object and gives the program its real identity.
class ThrowawayHome {
public:
    ThrowawayHome() {
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        AppPaths::applyIdentity();
    }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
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
