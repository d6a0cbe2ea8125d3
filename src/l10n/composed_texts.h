#pragma once

#include "l10n.h"

#include <QObject>
#include <QString>

// The composed texts of l10n.h in the current language, as functions with
// typed arguments for QML. It belongs to a LocaleController, which hands it
// out as the property `composed` announcing `changed`: a binding such as
//     text: Tr.composed.seconds(10)
// reads that property first and so is evaluated again when the language
// changes (a function call alone would not make the binding follow it).
class ComposedTexts : public QObject {
    Q_OBJECT

public:
    // lang is the owner's current language and must outlive this object.
    explicit ComposedTexts(const AppLang &lang, QObject *parent = nullptr);

    Q_INVOKABLE QString seconds(int n) const;
    Q_INVOKABLE QString importedCount(int n) const;
    Q_INVOKABLE QString advancedCodecsSubtitle(int enabled, int total) const;
    Q_INVOKABLE QString deleteAccountBody(const QString &accountTitle) const;
    Q_INVOKABLE QString onHoldFor(const QString &duration) const;
    Q_INVOKABLE QString inConferenceFor(const QString &duration) const;
    Q_INVOKABLE QString versionLabel(const QString &version) const;
    Q_INVOKABLE QString linkOpenFailed(const QString &url) const;
    // A line's SRTP setting by its stored number: 0 off, 1 optional, 2 required.
    Q_INVOKABLE QString srtpDescription(int mode) const;

private:
    const AppLang &lang;
};
