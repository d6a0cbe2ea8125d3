/*
 * Feeds one worker thread through its event queue: post() queues a task on an object living there,
 * so tasks run one at a time. Opening, closing and setting the damage handler are themselves
 * queued jobs that the caller waits for. Doing any of these from inside a job would therefore
 * block the worker on itself.
 */
#include "database.h"

#include <QAtomicInteger>
#include <QSqlError>

namespace {
// Yields "torvi-db-0", then "torvi-db-1": adding a connection under a name in use would replace
// the earlier one.
QString nextConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("torvi-db-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

Database::Database() {
    thread.setObjectName(QStringLiteral("database"));
    worker = new QObject;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    const QString name = nextConnectionName();
    // The connection is made and used on the worker thread only.
    run<void>([name](QSqlDatabase &db) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    }).waitForFinished();
}

Database::~Database() {
    run<void>([](QSqlDatabase &db) {
        const QString name = db.connectionName();
        db.close();
        // The member must drop its reference first, since removeDatabase() expects no QSqlDatabase
        // to be using the connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }).waitForFinished();
    thread.quit();
    thread.wait();
}

void Database::post(std::function<void()> task) {
    QMetaObject::invokeMethod(worker, std::move(task), Qt::QueuedConnection);
}

QSqlQuery Database::exec(QSqlDatabase &db, const QString &sql, const QVariantList &binds) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseError(sql, query.lastError());
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(sql, query.lastError());
    return query;
}

void Database::onDamage(std::function<void(QSqlDatabase &)> handler) {
    run<void>([this, handler = std::move(handler)](QSqlDatabase &) {
        damageHandler = handler;
    }).waitForFinished();
}

// Called from run()'s catch block before the future gets the exception, so the handler has
// finished when the caller sees the failure.
void Database::noteFailure(std::exception_ptr failure) {
    if (!damageHandler)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &e) {
        if (e.damaged)
            damageHandler(connection);
    } catch (...) {
    }
}
