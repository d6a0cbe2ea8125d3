#pragma once

#include "contacts_csv.h"
#include "l10n_texts.h"
#include "preferences.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>

// The user-interface languages, in this order; the value is the index that
// text selection goes by. A default-constructed AppLang is Turkish.
enum class AppLang { tr = 0, en = 1, de = 2 };

class ComposedTexts;

// One key per text of the tables in l10n_texts.h, in table order: the
// screens' texts, then those of the service, the tray and the notifications.
enum class TextKey {
#define TORVI_TEXT_KEY(key, tr, en, de) key,
    TORVI_TEXTS(TORVI_TEXT_KEY) TORVI_SERVICE_TEXTS(TORVI_TEXT_KEY)
#undef TORVI_TEXT_KEY
};

// The text of key in lang. Languages are chosen by index: 2 and above German,
// 1 English, anything else Turkish. Composed texts are reached through the
// functions below, which fill in their arguments.
QString T(AppLang lang, TextKey key);

namespace l10n {

inline constexpr AppLang languages[] = {AppLang::tr, AppLang::en, AppLang::de};

// "tr", "en" or "de": what the preference store holds.
QString storedName(AppLang lang);
// "Türkçe", "English" or "Deutsch", the same in every UI language.
QString label(AppLang lang);
// The locale the application shell takes for lang.
QLocale locale(AppLang lang);

// Number of keys, the name of a key ("delete" for TextKey::delete_) and back.
int keyCount();
QString keyName(TextKey key);
std::optional<TextKey> keyByName(QStringView name);

// The composed texts. Numbers are written in plain decimal digits.
QString seconds(AppLang lang, qint64 n);
QString importedCount(AppLang lang, qint64 n);
// What an import did not take and why, one text per reason that occurred.
QStringList importSkipped(AppLang lang, const CsvSkipped &skipped);
QString advancedCodecsSubtitle(AppLang lang, qint64 enabled, qint64 total);
QString deleteAccountBody(AppLang lang, const QString &accountTitle);
QString onHoldFor(AppLang lang, const QString &duration);
QString inConferenceFor(AppLang lang, const QString &duration);
QString versionLabel(AppLang lang, const QString &version);
// Ends with the web address that could not be opened.
QString linkOpenFailed(AppLang lang, const QString &url);
// A line's SRTP setting by its stored number: 0 off, 1 optional, 2 required.
QString srtpDescription(AppLang lang, qint64 mode);

// Any text by its name, for C++ that holds a key's name: plain keys take no
// argument, composed keys take theirs in the order of the functions above
// ("srtpDescription" takes the mode number). None for an unknown name.
std::optional<QString> textByName(AppLang lang, QStringView name, const QVariant &a = {},
                                  const QVariant &b = {});

} // namespace l10n

// Holds the UI language for the whole run. It starts as Turkish, takes the
// stored (or first-run) language in load() and changes only through set().
// Every change is announced once through `changed`.
//
// QML reaches it as the singleton Tr of the module "Torvi" (qml_singletons.h).
// Every plain text of l10n_texts.h is a property of its own, named after its
// key (l10n_text_properties.h, generated from the table at build time), so
// that qmllint knows each one and a wrong name fails the lint:
//     text: Tr.call
// The composed texts are functions with typed arguments behind the property
// `composed` (composed_texts.h):
//     text: Tr.composed.seconds(10)
// Every text and `composed` announce `changed`, so each such binding is
// evaluated again when the language changes, and no other binding is
// disturbed. There is no scope smaller than the whole program, so nothing can
// sit outside it: whatever asks before load() or without a chosen language
// gets Turkish.
class LocaleController : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("composed_texts.h")
    Q_PROPERTY(int languageIndex READ languageIndex WRITE setLanguageIndex NOTIFY changed)
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    Q_PROPERTY(ComposedTexts *composed READ composed NOTIFY changed)

public:
    explicit LocaleController(QObject *parent = nullptr);

    AppLang lang() const { return current; }

    // Takes the stored language; on the first run (nothing stored) the
    // installer's marker or Turkish, which is then stored. Always notifies.
    void load();
    // Switches to lang, notifies at once and then stores it. Nothing happens
    // when lang is already the current language.
    void set(AppLang lang);

    // The first-run marker file install_lang.txt in the application-support
    // folder: its language, after which the file is deleted. None when there
    // is no such file or it cannot be read or deleted.
    static std::optional<AppLang> readInstallerMarker();
    static QString markerPath();

    // The composed texts in the current language.
    ComposedTexts *composed() const;
    // The label of the language at index, for the settings page's choice.
    Q_INVOKABLE QString languageLabel(int index) const;

    int languageIndex() const { return int(current); }
    void setLanguageIndex(int index);
    QString localeName() const;

signals:
    void changed();

private:
    AppLang current = AppLang::tr;
    Preferences preferences;
    ComposedTexts *composedTexts;

    // One property per plain text with its reader, written from the table.
#include "l10n_text_properties.h"
};
