#pragma once

#include "database_error.h"

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>

// One SQLite connection on a worker thread of its own. Every job runs there,
// in the order it was queued, and its result comes back as a QFuture, so the
// UI thread never waits on the disk. Jobs get the connection and may throw;
// the exception reaches whoever awaits the future.
class Database {
public:
    Database();
    // Finishes the queued jobs, closes the connection and ends the thread.
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    template <typename T> QFuture<T> run(std::function<T(QSqlDatabase &)> job) {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([this, promise, job = std::move(job)] {
            try {
                if constexpr (std::is_void_v<T>) {
                    job(connection);
                } else {
                    promise->addResult(job(connection));
                }
            } catch (...) {
                noteFailure(std::current_exception());
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Prepares, binds positionally and runs one statement; throws
    // DatabaseError naming the SQL when anything fails.
    static QSqlQuery exec(QSqlDatabase &db, const QString &sql, const QVariantList &binds = {});

    // The connection, for use inside jobs only.
    QSqlDatabase connection;

    // handler runs on the worker, before the next job, after every job that
    // failed because SQLite found the file's pages damaged.
    void onDamage(std::function<void(QSqlDatabase &)> handler);

private:
    void post(std::function<void()> task);
    void noteFailure(std::exception_ptr failure);

    std::function<void(QSqlDatabase &)> damageHandler; // used on the worker only

    QThread thread;
    QObject *worker = nullptr;
};
