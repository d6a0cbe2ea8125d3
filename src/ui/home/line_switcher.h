#pragma once
// The title bar's line status and line menu: the badge (dot, text, arrow,
// waiting voice messages), whether there is a menu and whether it may open
// now, its entries and its voicemail entry.

#include "home_screen_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;
class SwitcherEntryModel;

class LineSwitcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("switcher_entry_model.h")
    // The badge: dot, text, arrow and the mark of the waiting messages of
    // the line that places calls (the count in it; empty: a plain dot).
    Q_PROPERTY(screen::Badge badge READ badge NOTIFY changed)
    // Do not disturb: the menu's switches for the line that places calls
    // and for all lines.
    Q_PROPERTY(QString activeUid READ activeUid NOTIFY changed)
    Q_PROPERTY(bool lineDoNotDisturb READ lineDoNotDisturb NOTIFY changed)
    Q_PROPERTY(bool allDoNotDisturb READ allDoNotDisturb NOTIFY changed)
    // The menu's "Listen to voicemail" entry for the line that places calls.
    Q_PROPERTY(screen::VoicemailAction voicemailEntry READ voicemailEntry NOTIFY changed)
    Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY changed)
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(SwitcherEntryModel *entries READ entries CONSTANT)

public:
    explicit LineSwitcher(QObject *parent = nullptr);
    LineSwitcher(const SipService &service, LocaleController &locale, QObject *parent = nullptr);

    screen::Badge badge() const;
    screen::VoicemailAction voicemailEntry() const;
    QString activeUid() const;
    bool lineDoNotDisturb() const;
    bool allDoNotDisturb() const;
    // A menu with two lines or more; it opens while switching is allowed.
    bool hasMenu() const;
    bool allowed() const;
    QString tooltip() const;
    QString heading() const;
    SwitcherEntryModel *entries() const { return entryModel; }

signals:
    void changed();

private:
    void onServiceChanged();

    const SipService &service;
    LocaleController &locale;
    SwitcherEntryModel *entryModel;
};
