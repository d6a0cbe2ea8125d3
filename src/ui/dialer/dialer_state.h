#pragma once
// The dialer: the number field, its notice, the line chip and the keys. A key
// sends DTMF while the call in focus is connected; otherwise it types.

#include "dialer_rules.h"
#include "page.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class Navigation;
class SipService;

class DialerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("navigation.h")
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY changed)
    Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The chip shows the line in use when there are several.
    Q_PROPERTY(screen::LineChip lineChip READ lineChip NOTIFY changed)
    // Where the number's pick and call actions lead: the dialer page.
    Q_PROPERTY(Navigation *navigation READ navigation WRITE setNavigation NOTIFY navigationChanged)

public:
    explicit DialerState(QObject *parent = nullptr);
    DialerState(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    QString number() const { return numberText; }
    void setNumber(const QString &text);
    bool canCall() const;
    // The notice under the number field; empty with a registered line.
    QString notice() const;
    // The error banner above it; empty hides the banner.
    QString errorText() const;
    screen::LineChip lineChip() const;
    Navigation *navigation() const { return nav; }
    void setNavigation(Navigation *navigation);

    // A dial-pad key: DTMF while the call in focus is connected (and no
    // second call is being dialled), else typed.
    Q_INVOKABLE void press(const QString &key);
    // Calls the number as it stands in the field.
    Q_INVOKABLE void call();
    // Enter in the number field: calls only with a registered line.
    Q_INVOKABLE void submitNumber();
    Q_INVOKABLE void backspace();
    // The history panel's pick and call actions: the number into the field
    // and the dialer page, then for the second the call.
    Q_INVOKABLE void pickNumber(const QString &number);
    Q_INVOKABLE void callNumber(const QString &number);
    // A phone-book entry's call button: the dialer page, then the call; the
    // number field stays as it is.
    Q_INVOKABLE void callContact(const QString &number);

signals:
    void changed();
    void navigationChanged();

private:
    void onServiceChanged();
    void showDialer();
    void dropOutdatedPendingDial();

    SipService &service;
    LocaleController &locale;
    QPointer<Navigation> nav;
    QString numberText;
};
