#pragma once

#include <QString>

#include <optional>

// One phone-book entry.
struct Contact {
    std::optional<qint64> id;
    QString name;
    QString number;
    QString note;

    // The one rule by which numbers are compared everywhere: the ASCII digits,
    // with a "+" kept only when it is the very first character.
    static QString normalize(const QString &text);
};
