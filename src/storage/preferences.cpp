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
#include <QSet>
#include <QStandardPaths>

#include <cmath>

namespace {

// Where each unreadable preference file was copied, by its file name, and
// where each value of a shape of no store value was put, by file name and
// key: the reader is a plain function of QSettings, with no store to tell.
QMutex keptCopiesMutex;
QHash<QString, QString> keptCopies;
QHash<QString, QHash<QString, QString>> keptValues;
// Unreadable files that could not be copied aside: never written over.
QSet<QString> unsafeFiles;

QString timeSuffix() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

// The key beside key that is free for text, or that holds text already.
template <typename Holds>
QString asideKey(const QString &key, const QString &text, const Holds &holds) {
    const QString first = key + QStringLiteral(".unreadable");
    const std::optional<QString> there = holds(first);
    if (!there || *there == text)
        return first;
    return first + QLatin1Char('-') + timeSuffix();
}

// A JSON array is a text list only when every item is a text.
bool isTextList(const QJsonArray &array) {
    for (const QJsonValue &item : array) {
        if (!item.isString())
            return false;
    }
    return true;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map) {
    const QByteArray content = device.readAll();
    if (content.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the user's file before a later write can replace it. The
        // store then starts empty; that is no error of the store's own, so
        // that a write the disk refuses later is still told as one.
        auto *file = qobject_cast<QFile *>(&device);
        if (!file)
            return true;
        const QMutexLocker lock(&keptCopiesMutex);
        // Read again (a fresh store after a refused write): kept already.
        if (const auto it = keptCopies.constFind(file->fileName()); it != keptCopies.constEnd()) {
            QFile kept(*it);
            if (kept.open(QIODevice::ReadOnly) && kept.readAll() == content)
                return true;
        }
        const QString where = file->fileName() + QStringLiteral(".unreadable-") + timeSuffix();
        QFile copy(where);
        if (copy.open(QIODevice::WriteOnly) && copy.write(content) == content.size() &&
            copy.flush()) {
            keptCopies.insert(file->fileName(), where);
            unsafeFiles.remove(file->fileName());
            torviLog(QStringLiteral("[Torvi] preferences: unreadable file kept as %1 (%2)")
                         .arg(where, error.errorString()));
        } else {
            copy.remove();
            unsafeFiles.insert(file->fileName());
            torviLog(QStringLiteral("[Torvi] preferences: unreadable file %1 (%2) could not be "
                                    "copied aside; nothing is written over it")
                         .arg(file->fileName(), error.errorString()));
        }
        return true;
    }
    const QJsonObject object = doc.object();
    const QString fileName = [&device] {
        auto *file = qobject_cast<QFile *>(&device);
        return file ? file->fileName() : QString();
    }();
    // A value of another shape (a hand edit, another version) is never read
    // as something it is not: it goes, as its JSON text, under a key of its
    // own beside its key, and reaches the file so with the next write.
    const auto keepAside = [&](const QString &key, const QJsonValue &value) {
        const QString text = QString::fromUtf8(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        const QString aside = asideKey(key, text, [&](const QString &k) -> std::optional<QString> {
            if (map.contains(k))
                return map.value(k).toString();
            if (object.contains(k))
                return object.value(k).toString();
            return std::nullopt;
        });
        map.insert(aside, text);
        const QMutexLocker lock(&keptCopiesMutex);
        keptValues[fileName].insert(key, aside);
        torviLog(QStringLiteral("[Torvi] preferences: the value of \"%1\" is of no shape of this "
                                "store; kept as text under \"%2\"")
                     .arg(key, aside));
    };
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        switch (v.type()) {
        case QJsonValue::Bool:
            map.insert(it.key(), v.toBool());
            break;
        case QJsonValue::Double: {
            const double d = v.toDouble();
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
            if (!isTextList(v.toArray())) {
                keepAside(it.key(), v);
                break;
            }
            QStringList list;
            for (const QJsonValue &item : v.toArray())
                list.append(item.toString());
            map.insert(it.key(), list);
            break;
        }
        case QJsonValue::Object:
            keepAside(it.key(), v);
            break;
        default:
            break; // null is nothing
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

bool Preferences::setText(const QString &key, const QString &value) {
    return write({{key, value}});
}

bool Preferences::setInteger(const QString &key, qint64 value) {
    return write({{key, value}});
}

bool Preferences::setFlag(const QString &key, bool value) {
    return write({{key, value}});
}

bool Preferences::setTextList(const QString &key, const QStringList &value) {
    return write({{key, value}});
}

bool Preferences::setValues(const QList<std::pair<QString, QVariant>> &values) {
    QList<std::pair<QString, std::optional<QVariant>>> all;
    for (const auto &[key, value] : values)
        all.append({key, value});
    return write(all);
}

bool Preferences::remove(const QString &key) {
    return write({{key, std::nullopt}});
}

std::optional<QString> Preferences::keepAside(const QString &key, const QString &text) {
    const QString aside = asideKey(key, text, [this](const QString &k) { return this->text(k); });
    if (!setText(aside, text))
        return std::nullopt;
    return aside;
}

// QSettings keeps a refused change in memory, gives it to every later read
// and writes it with the next write that the disk takes, and its error stays
// once set. So a refused change is taken back at once, and the next write
// starts from a fresh QSettings, which holds what the file holds.
bool Preferences::write(const QList<std::pair<QString, std::optional<QVariant>>> &values) {
    {
        const QMutexLocker lock(&keptCopiesMutex);
        if (unsafeFiles.contains(settings->fileName())) {
            torviLog(QStringLiteral("[Torvi] preferences: %1 is unreadable and has no copy; "
                                    "not written over")
                         .arg(settings->fileName()));
            return false;
        }
    }
    if (lastWriteFailed) {
        settings = std::make_unique<QSettings>(settings->fileName(), jsonFormat());
        lastWriteFailed = false;
    }
    QList<std::pair<QString, std::optional<QVariant>>> before;
    for (const auto &[key, value] : values) {
        before.append(
            {key, settings->contains(key) ? std::optional(settings->value(key)) : std::nullopt});
        if (value)
            settings->setValue(key, *value);
        else
            settings->remove(key);
    }
    settings->sync();
    if (settings->status() != QSettings::AccessError)
        return true;
    for (auto it = before.crbegin(); it != before.crend(); ++it) {
        if (it->second)
            settings->setValue(it->first, *it->second);
        else
            settings->remove(it->first);
    }
    lastWriteFailed = true;
    torviLog(QStringLiteral("[Torvi] preferences: could not write %1; the change is not kept")
                 .arg(settings->fileName()));
    return false;
}

std::optional<QString> Preferences::keptValue(const QString &key) const {
    settings->contains(QString()); // the file is read by now
    const QMutexLocker lock(&keptCopiesMutex);
    const auto file = keptValues.constFind(settings->fileName());
    if (file == keptValues.constEnd())
        return std::nullopt;
    const auto it = file->constFind(key);
    return it == file->constEnd() ? std::nullopt : std::optional(*it);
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
