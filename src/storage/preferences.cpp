/*
 * Keeps preferences in one JSON file by giving QSettings a custom format built from a read and a
 * write function. QSettings holds the key map in between: a getter asks it for a QVariant and
 * passes the value on only when the type id fits, while the setters share one private write that
 * sets, syncs and logs a failure. When the JSON cannot be parsed, the reader copies the raw bytes
 * beside the file and notes the copy's path in a process-wide table guarded by a mutex. keptCopy
 * later looks that path up by file name.
 */
#include "preferences.h"

#include "torvi_log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>

#include <cmath>

namespace {

// Where each unreadable preference file was copied, by its file name: the
// reader is a plain function of QSettings, with no store to tell.
QMutex keptCopiesMutex;
// Touch only with keptCopiesMutex held. Entries stay for the life of the process, and a second
// unreadable read of the same file replaces the path of the earlier copy.
QHash<QString, QString> keptCopies;

bool readJson(QIODevice &device, QSettings::SettingsMap &map) {
    const QByteArray content = device.readAll();
    // An empty or all-blank file counts as a store without keys, not as an unreadable one, so no
    // copy is made.
    if (content.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the user's file before a later write can replace it.
        QString where;
        // Only a QFile has a name to build the copy's path from. The UTC time down to milliseconds
        // keeps copies from different moments apart.
        if (auto *file = qobject_cast<QFile *>(&device)) {
            where = file->fileName() + QStringLiteral(".unreadable-") +
                    QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
            QFile copy(where);
            // The path enters the table only once the copy has opened and taken every byte, so
            // keptCopy does not report a copy that failed here.
            if (copy.open(QIODevice::WriteOnly) && copy.write(content) == content.size()) {
                const QMutexLocker lock(&keptCopiesMutex);
                keptCopies.insert(file->fileName(), where);
            }
        }
        torviLog(QStringLiteral("[Torvi] preferences: unreadable file kept as %1 (%2)")
                     .arg(where, error.errorString()));
        return false;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        switch (v.type()) {
        case QJsonValue::Bool:
            map.insert(it.key(), v.toBool());
            break;
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // JSON has one number type, so whole numbers are turned back into integers here: 3
            // becomes qint64 3 and 3.5 stays a double. The bound is 2^53, below which a double
            // holds every integer exactly. A number at or above it stays a double, which integer()
            // does not accept.
            if (std::trunc(d) == d && std::abs(d) < 9007199254740992.0)
                map.insert(it.key(), qint64(d));
            else
                map.insert(it.key(), d);
            break;
        }
        case QJsonValue::String:
            map.insert(it.key(), v.toString());
            break;
        case QJsonValue::Array: {
            QStringList list;
            // An item that is not a string becomes an empty string, so the list keeps its length
            // and order: ["a", 5] reads as "a" and "".
            for (const QJsonValue &item : v.toArray())
                list.append(item.toString());
            map.insert(it.key(), list);
            break;
        }
        default:
            break; // null and nested objects are not values of this store
        }
    }
    return true;
}

// Gets the complete map, not just the changed keys, and rebuilds the whole document from it. The
// type id of each value picks the JSON type, which is what lets readJson restore the same kind of
// value.
bool writeJson(QIODevice &device, const QSettings::SettingsMap &map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &v = it.value();
        switch (v.typeId()) {
        case QMetaType::Bool:
            object.insert(it.key(), v.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            object.insert(it.key(), v.toLongLong());
            break;
        case QMetaType::Double:
            object.insert(it.key(), v.toDouble());
            break;
        case QMetaType::QStringList:
            object.insert(it.key(), QJsonArray::fromStringList(v.toStringList()));
            break;
        // Text from setText ends up here, as does a value of any type not listed above, in its
        // text form.
        default:
            object.insert(it.key(), v.toString());
            break;
        }
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat() {
    // Registering takes one of a limited number of custom format slots in QSettings, so it happens
    // once, on first use, and every store shares the result.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

} // namespace

// QSettings works out its default locations once per process; the path is
// taken afresh here so that each store follows the current configuration folder.
Preferences::Preferences()
    : settings(std::make_unique<QSettings>(
          QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
              .filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                        QCoreApplication::applicationName() + QStringLiteral(".json")),
          jsonFormat())) {}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::text(const QString &key) const {
    const QVariant v = settings->value(key);
    // A missing key gives an invalid QVariant, whose type id is not QString either, so absent and
    // wrongly typed look the same to the caller. contains() tells them apart.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> Preferences::integer(const QString &key) const {
    const QVariant v = settings->value(key);
    // Values from setInteger and from readJson are LongLong; the narrower integer types fit into
    // qint64 as well. A stored 3.5 gives no value and is not rounded.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<bool> Preferences::flag(const QString &key) const {
    const QVariant v = settings->value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QStringList> Preferences::textList(const QString &key) const {
    const QVariant v = settings->value(key);
    // A stored empty list still has the list type, so it comes back as an empty list and not as
    // nullopt.
    if (v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toStringList();
}

bool Preferences::contains(const QString &key) const {
    return settings->contains(key);
}

void Preferences::setText(const QString &key, const QString &value) {
    write(key, value);
}

void Preferences::setInteger(const QString &key, qint64 value) {
    write(key, value);
}

void Preferences::setFlag(const QString &key, bool value) {
    write(key, value);
}

void Preferences::setTextList(const QString &key, const QStringList &value) {
    write(key, value);
}

void Preferences::remove(const QString &key) {
    settings->remove(key);
    // Without this, the removal would wait in memory until QSettings next wrote the file by
    // itself.
    settings->sync();
}

void Preferences::write(const QString &key, const QVariant &value) {
    settings->setValue(key, value);
    // The sync has to come before the status check, since the file is written during the sync and
    // its errors show only afterwards. A failure is logged but not returned to the setter's
    // caller.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        torviLog(
            QStringLiteral("[Torvi] preferences: could not write %1").arg(settings->fileName()));
}

std::optional<QString> Preferences::keptCopy() const {
    settings->contains(QString()); // the file is read by now
    // Held until the return value is built, because the iterator points into the shared table and
    // another store's read could insert into it meanwhile.
    const QMutexLocker lock(&keptCopiesMutex);
    const auto it = keptCopies.constFind(settings->fileName());
    return it == keptCopies.constEnd() ? std::nullopt : std::optional(*it);
}

QString Preferences::fileName() const {
    return settings->fileName();
}
