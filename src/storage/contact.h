#pragma once

#include <QString>

#include <optional>

// One phone-book entry.
struct Contact {
    std::optional<qint64> id;
    QString name;
    QString number;
    QString note;
    // Whether the user watches this number's line (it shows whether the
    // colleague is idle, ringing or on a call).
    bool watch = false;

    bool operator==(const Contact &) const = default;

    // The one rule by which numbers are compared everywhere: the ASCII digits,
    // with a "+" kept only when it is the very first character.
    static QString normalize(const QString &text);
};
