/*
 * Turns a text key and a language into the words on screen, and keeps track of which language is
 * current. The texts sit in one table built from macros, with a row per key and a column per
 * language; T() reads it, and the l10n functions fill in numbers and names. LocaleController takes
 * the language from the preferences or, when none is stored, from a marker file, and emits changed
 * so that listeners can ask again. Until load() has run, current does not reflect the stored
 * choice.
 */
#include "l10n.h"

#include "app_paths.h"
#include "composed_texts.h"
#include "torvi_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>

#include <array>
#include <iterator>

namespace {

struct TextRow {
    QStringView name;
    std::array<QStringView, 3> texts; // tr, en, de
};

// Strips one underscore at most. A C++ keyword cannot be an enumerator, so a key spelled continue_
// would be found under the name continue.
constexpr QStringView withoutTrailingUnderscore(QStringView name) {
    return !name.isEmpty() && name.back() == u'_' ? name.chopped(1) : name;
}

// T() and keyName() use int(key) as the row index, so the rows must stand in the order of the
// TextKey values, service texts last.
constexpr TextRow textTable[] = {
#define TORVI_TEXT_ROW(key, tr, en, de)                                                            \
    {withoutTrailingUnderscore(u"" #key), {u"" tr, u"" en, u"" de}},
    TORVI_TEXTS(TORVI_TEXT_ROW) TORVI_SERVICE_TEXTS(TORVI_TEXT_ROW)
#undef TORVI_TEXT_ROW
};

constexpr int textCount = int(std::size(textTable));

// 2 and above German, 1 English, anything else Turkish.
int column(AppLang lang) {
    const int index = int(lang);
    return index >= 2 ? 2 : index == 1 ? 1 : 0;
}

QString number(qint64 n) {
    return QString::number(n);
}

// A missing or non-numeric argument becomes 0 and is used as such.
qint64 integerArgument(const QVariant &v) {
    return v.toLongLong();
}

} // namespace

QString T(AppLang lang, TextKey key) {
    const int index = int(key);
    Q_ASSERT(index >= 0 && index < textCount);
    return textTable[index].texts[column(lang)].toString();
}

namespace l10n {

// These codes are what load() compares with, so both must change together; Turkish is stored for
// anything but English and German.
QString storedName(AppLang lang) {
    switch (lang) {
    case AppLang::en:
        return QStringLiteral("en");
    case AppLang::de:
        return QStringLiteral("de");
    case AppLang::tr:
        break;
    }
    return QStringLiteral("tr");
}

QString label(AppLang lang) {
    switch (lang) {
    case AppLang::en:
        return QStringLiteral("English");
    case AppLang::de:
        return QStringLiteral("Deutsch");
    case AppLang::tr:
        break;
    }
    return QStringLiteral("Türkçe");
}

QLocale locale(AppLang lang) {
    switch (lang) {
    case AppLang::en:
        return QLocale(QLocale::English);
    case AppLang::de:
        return QLocale(QLocale::German);
    case AppLang::tr:
        break;
    }
    return QLocale(QLocale::Turkish);
}

int keyCount() {
    return textCount;
}

QString keyName(TextKey key) {
    return textTable[int(key)].name.toString();
}

std::optional<TextKey> keyByName(QStringView name) {
    for (int i = 0; i < textCount; ++i) {
        if (textTable[i].name == name)
            return TextKey(i);
    }
    return std::nullopt;
}

QString seconds(AppLang lang, qint64 n) {
    return T(lang, TextKey::seconds).arg(number(n));
}

QString importedCount(AppLang lang, qint64 n) {
    return T(lang, TextKey::importedCount).arg(number(n));
}

// One line for each reason that occurred, so an empty list means that neither did. The second line
// fills up to four places: the count, then the limits for name, number and note.
QStringList importSkipped(AppLang lang, const CsvSkipped &skipped) {
    QStringList out;
    if (skipped.controlCharacters > 0)
        out.append(T(lang, TextKey::importSkippedControl).arg(number(skipped.controlCharacters)));
    if (skipped.tooLong > 0)
        out.append(T(lang, TextKey::importSkippedTooLong)
                       .arg(number(skipped.tooLong), number(csvLimits::name),
                            number(csvLimits::number), number(csvLimits::note)));
    return out;
}

QString advancedCodecsSubtitle(AppLang lang, qint64 enabled, qint64 total) {
    return T(lang, TextKey::advancedCodecsSubtitle).arg(number(enabled), number(total));
}

QString deleteAccountBody(AppLang lang, const QString &accountTitle) {
    return T(lang, TextKey::deleteAccountBody).arg(accountTitle);
}

QString onHoldFor(AppLang lang, const QString &duration) {
    return T(lang, TextKey::onHoldFor).arg(duration);
}

QString inConferenceFor(AppLang lang, const QString &duration) {
    return T(lang, TextKey::inConferenceFor).arg(duration);
}

QString versionLabel(AppLang lang, const QString &version) {
    return T(lang, TextKey::versionLabel).arg(version);
}

QString linkOpenFailed(AppLang lang, const QString &url) {
    return T(lang, TextKey::linkOpenFailed).arg(url);
}

QString srtpDescription(AppLang lang, qint64 mode) {
    switch (mode) {
    case 1:
        return T(lang, TextKey::srtpDescriptionOptional);
    case 2:
        return T(lang, TextKey::srtpDescriptionMandatory);
    default:
        return T(lang, TextKey::srtpDescriptionDisabled);
    }
}

std::optional<QString> textByName(AppLang lang, QStringView name, const QVariant &a,
                                  const QVariant &b) {
    // Handled before the table lookup because its argument selects one of three texts: mode 1
    // gives the optional text, 2 the mandatory one, and any other number the disabled one.
    if (name == u"srtpDescription") {
        return srtpDescription(lang, integerArgument(a));
    }
    const std::optional<TextKey> key = keyByName(name);
    if (!key)
        return std::nullopt;
    switch (*key) {
    case TextKey::seconds:
        return seconds(lang, integerArgument(a));
    case TextKey::importedCount:
        return importedCount(lang, integerArgument(a));
    case TextKey::advancedCodecsSubtitle:
        return advancedCodecsSubtitle(lang, integerArgument(a), integerArgument(b));
    case TextKey::deleteAccountBody:
        return deleteAccountBody(lang, a.toString());
    case TextKey::onHoldFor:
        return onHoldFor(lang, a.toString());
    case TextKey::inConferenceFor:
        return inConferenceFor(lang, a.toString());
    case TextKey::versionLabel:
        return versionLabel(lang, a.toString());
    case TextKey::linkOpenFailed:
        return linkOpenFailed(lang, a.toString());
    // The remaining texts are returned as stored and a and b are ignored; a placeholder in such a
    // text stays in it.
    default:
        return T(lang, *key);
    }
}

} // namespace l10n

LocaleController::LocaleController(QObject *parent)
    : QObject(parent), composedTexts(new ComposedTexts(current, this)) {
    // The object is this controller's child and is deleted with it; the explicit ownership keeps
    // the QML engine's garbage collector from deleting it.
    QJSEngine::setObjectOwnership(composedTexts, QJSEngine::CppOwnership);
}

ComposedTexts *LocaleController::composed() const {
    return composedTexts;
}

QString LocaleController::markerPath() {
    const QString folder = AppPaths::appSupportDir();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("install_lang.txt"));
}

// The marker counts once: it is deleted before its content is used, and if reading or deleting
// fails no language is returned, which load() turns into Turkish. A content of "de" followed by a
// line break is trimmed and gives German; empty or unknown content gives Turkish.
std::optional<AppLang> LocaleController::readInstallerMarker() {
    const QString path = markerPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        torviLog(QStringLiteral("[Torvi] readInstallerMarker: cannot read %1: %2")
                     .arg(path, file.errorString()));
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        torviLog(QStringLiteral("[Torvi] readInstallerMarker: cannot read %1: %2")
                     .arg(path, file.errorString()));
        return std::nullopt;
    }
    file.close();
    if (!file.remove()) {
        torviLog(QStringLiteral("[Torvi] readInstallerMarker: cannot delete %1: %2")
                     .arg(path, file.errorString()));
        return std::nullopt;
    }
    const QString code = QString::fromUtf8(content).trimmed();
    if (code == u"en")
        return AppLang::en;
    if (code == u"de")
        return AppLang::de;
    return AppLang::tr;
}

void LocaleController::load() {
    const std::optional<QString> stored = preferences.text(QStringLiteral("appLanguage"));
    if (!stored) {
        // With nothing stored yet, the result is saved at once, so later starts find a preference
        // and no longer look at the marker.
        current = readInstallerMarker().value_or(AppLang::tr);
        preferences.setText(QStringLiteral("appLanguage"), l10n::storedName(current));
    } else if (*stored == u"en") {
        current = AppLang::en;
    } else if (*stored == u"de") {
        current = AppLang::de;
    } else {
        // An unknown stored value is read as Turkish and left in the preferences as it is.
        current = AppLang::tr;
    }
    emit changed();
}

void LocaleController::set(AppLang lang) {
    if (lang == current)
        return;
    // Changed before the signal, so that whoever reacts to it already gets texts in the new
    // language.
    current = lang;
    emit changed();
    preferences.setText(QStringLiteral("appLanguage"), l10n::storedName(lang));
}

void LocaleController::setLanguageIndex(int index) {
    // Comparing with the known languages, instead of casting index, means that a number outside
    // the list changes nothing.
    for (AppLang lang : l10n::languages) {
        if (int(lang) == index)
            set(lang);
    }
}

QString LocaleController::localeName() const {
    return l10n::locale(current).name();
}

QString LocaleController::languageLabel(int index) const {
    for (AppLang lang : l10n::languages) {
        if (int(lang) == index)
            return l10n::label(lang);
    }
    return {};
}
