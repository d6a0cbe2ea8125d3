/*
 * Passes each call, with the language of the moment, to the l10n function of the same name, so the
 * wording and its placeholders stay in one place.
 */
#include "composed_texts.h"

// Binds the reference without reading it, so a later change of the owner's language shows in the
// next call with nothing to update here.
ComposedTexts::ComposedTexts(const AppLang &lang, QObject *parent) : QObject(parent), lang(lang) {}

QString ComposedTexts::seconds(int n) const {
    return l10n::seconds(lang, n);
}

QString ComposedTexts::importedCount(int n) const {
    return l10n::importedCount(lang, n);
}

QString ComposedTexts::advancedCodecsSubtitle(int enabled, int total) const {
    return l10n::advancedCodecsSubtitle(lang, enabled, total);
}

QString ComposedTexts::deleteAccountBody(const QString &accountTitle) const {
    return l10n::deleteAccountBody(lang, accountTitle);
}

QString ComposedTexts::onHoldFor(const QString &duration) const {
    return l10n::onHoldFor(lang, duration);
}

QString ComposedTexts::inConferenceFor(const QString &duration) const {
    return l10n::inConferenceFor(lang, duration);
}

QString ComposedTexts::versionLabel(const QString &version) const {
    return l10n::versionLabel(lang, version);
}

QString ComposedTexts::linkOpenFailed(const QString &url) const {
    return l10n::linkOpenFailed(lang, url);
}

QString ComposedTexts::srtpDescription(int mode) const {
    return l10n::srtpDescription(lang, mode);
}
