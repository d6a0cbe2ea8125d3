#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

// The per-user preference store: text, integer, flag and text-list values
// under flat text keys. Backed by QSettings in its per-user location, in a
// JSON file (on Linux $XDG_CONFIG_HOME/Halvora/Torvi.json) so that every value
// keeps its type: a flag reads as a flag only if it was stored as one, and
// the text "true" is not a flag.
//
// Every write reaches the disk before the call returns. A file that cannot be
// parsed is copied aside before anything can overwrite it.
class Preferences {
public:
    Preferences();
    ~Preferences();

    // Each read gives a value only when the key holds one of that type.
    std::optional<QString> text(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;
    std::optional<QStringList> textList(const QString &key) const;
    bool contains(const QString &key) const;

    // Each write is true once it is on the disk. A write that the disk
    // refuses (full, read-only) changes nothing: reads go on giving what the
    // file holds, and no later write carries the refused value.
    bool setText(const QString &key, const QString &value);
    bool setInteger(const QString &key, qint64 value);
    bool setFlag(const QString &key, bool value);
    bool setTextList(const QString &key, const QStringList &value);
    // Several values in one write, all or none: each a QString, a qint64, a
    // bool or a QStringList.
    bool setValues(const QList<std::pair<QString, QVariant>> &values);
    bool remove(const QString &key);

    // Puts text under a key of its own beside key, "<key>.unreadable" (with
    // the time added when that one holds something else); the key used, or
    // none when the disk refused it.
    std::optional<QString> keepAside(const QString &key, const QString &text);
    // The key that holds, as JSON text, the value that key held in the file
    // when it was of no shape of this store (an array of other than texts, an
    // object). The value is not under key then; the next write puts the
    // text beside it in the file.
    std::optional<QString> keptValue(const QString &key) const;

    // The file behind the store.
    QString fileName() const;
    // Where the file was copied because it could not be read (the store
    // then started empty), if it was.
    std::optional<QString> keptCopy() const;

private:
    bool write(const QList<std::pair<QString, std::optional<QVariant>>> &values);

    std::unique_ptr<QSettings> settings;
    bool lastWriteFailed = false;
};
