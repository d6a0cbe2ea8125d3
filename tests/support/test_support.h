#pragma once
// Shared pieces of the test programs: a throw-away home for every per-user
// folder, a capture of the program's diagnostic lines, a phone book that
// refuses writes, and a phone book as text.

#include "app_paths.h"
#include "contact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

// While it exists, the phone book in the database file at path fails every
// insert and update for which the SQL condition holds, with the error SQLite
// gives for a full disk. Triggers added over a connection of its own do it,
// so the program's connection stays as it is. error is empty when they are
// in place.
class RefusedContactWrites {
public:
    explicit RefusedContactWrites(const QString &path,
                                  const QString &condition = QStringLiteral("1"))
        : path(path) {
        for (const char *statement : {"INSERT", "UPDATE"})
            run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON contacts WHEN %2 "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                    .arg(QLatin1String(statement), condition));
    }
    ~RefusedContactWrites() {
        run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_INSERT"));
        run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_UPDATE"));
    }
    RefusedContactWrites(const RefusedContactWrites &) = delete;
    RefusedContactWrites &operator=(const RefusedContactWrites &) = delete;

    QString error;

private:
    void run(const QString &sql) {
        const QString name = QStringLiteral("refusedContactWrites");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    error = q.lastError().text();
                q.finish();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString path;
};

// While it exists nothing can be written in a folder, as on a full disk: the
// folder is moved aside and a plain file takes its place (which stops root
// too), or with readOnly it loses its write permission (which root ignores).
// What the folder held is read back as it was once the object is gone.
class UnwritableFolder {
public:
    UnwritableFolder(const QString &folder, bool readOnly)
        : folder(QDir::cleanPath(folder)), readOnly(readOnly) {
        if (readOnly) {
            done = QFile::setPermissions(this->folder,
                                         QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup);
            return;
        }
        if (!QDir().rename(this->folder, aside()))
            return;
        QFile stand(this->folder);
        done = stand.open(QIODevice::WriteOnly);
    }
    ~UnwritableFolder() {
        if (readOnly) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup);
            return;
        }
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
        QDir().rename(aside(), folder);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    // The folder is unwritable now.
    bool ok() const { return done; }

private:
    QString aside() const { return folder + QStringLiteral(".away"); }
    QString folder;
    bool readOnly;
    bool done = false;
};

// name|number|note per entry, so that a table row reads as the phone book.
inline QStringList contactRows(const QList<Contact> &contacts) {
    QStringList out;
    for (const Contact &c : contacts)
        out.append(c.name + "|" + c.number + "|" + c.note);
    return out;
}
