#pragma once

#include <QSqlError>
#include <QString>

#include <stdexcept>

// A statement failed; what() names the SQL and the driver's error.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The driver's error for what was run (the SQL, or what was being done).
    DatabaseError(const QString &what, const QSqlError &error)
        : std::runtime_error(
              (error.text().isEmpty() ? what : what + QStringLiteral(": ") + error.text())
                  .toStdString()),
          damaged(isDamage(error)) {}

    // SQLite found the file's pages damaged (SQLITE_CORRUPT and its kinds).
    bool damaged = false;

private:
    static bool isDamage(const QSqlError &error) {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok);
        return ok && (code & 0xff) == 11;
    }
};
