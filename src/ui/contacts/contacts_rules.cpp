// The contacts page's badge, subtitle, editor checks and export path.
#include "contacts_rules.h"

#include <QDir>

namespace screen {

QString contactBadge(const QString &name) {
    if (name.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane takes two UTF-16 units.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // For "anna" the length is 1 and the badge "A"; a name that starts with an emoji gives 2,
    // since half a surrogate pair is no character.
    return name.left(length).toUpper();
}

QString contactSubtitle(const QString &number, const QString &note) {
    if (note.isEmpty())
        return number;
    return number + QStringLiteral(" · ") + note;
}

std::optional<TextKey> requiredFieldError(TextKey missingMessage, const QString &text) {
    // Trimmed for the test only, so a text of three blanks counts as missing; contactToSave trims
    // what is stored.
    if (text.trimmed().isEmpty())
        return missingMessage;
    return std::nullopt;
}

Contact contactToSave(std::optional<qint64> id, const QString &name, const QString &number,
                      const QString &note, bool watch) {
    Contact contact;
    contact.id = id;
    contact.name = name.trimmed();
    contact.number = number.trimmed();
    contact.note = note.trimmed();
    contact.watch = watch;
    return contact;
}

QString lineActivityText(LineActivity activity, AppLang lang) {
    switch (activity) {
    case LineActivity::idle:
        return T(lang, TextKey::lineIdle);
    case LineActivity::ringing:
        return T(lang, TextKey::lineRinging);
    case LineActivity::busy:
        return T(lang, TextKey::lineBusy);
    // Named instead of a default label, so compilers can warn when a new activity has no case; a
    // value outside the enum still gets the text for unknown.
    case LineActivity::unknown:
        break;
    }
    return T(lang, TextKey::lineUnknown);
}

QString exportFilePath(const QString &folder) {
    // On Windows the folder C:/Users/a gives C:\Users\a\torvi-rehber.csv.
    return QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(exportFileName)));
}

} // namespace screen
