#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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

    void setText(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);
    void setFlag(const QString &key, bool value);
    void setTextList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // The file behind the store.
    QString fileName() const;
    // Where the file was copied because it could not be read (the store
    // then started empty), if it was.
    std::optional<QString> keptCopy() const;

private:
    void write(const QString &key, const QVariant &value);

    std::unique_ptr<QSettings> settings;
};
