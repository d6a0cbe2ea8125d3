#pragma once

#include "sip_account.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;

// The account editor's form: the starting values of the account being edited
// (or of a fresh one), the transports on offer, and the submit, which checks
// the server and the user and, when both are fine, hands the account to the
// service for storing. Created by QML it works with the service and the
// language handed to QML (see provideQmlSingletons); created directly it
// takes both.
class AccountEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The account to edit, empty for a new one; setting it loads its values.
    Q_PROPERTY(QString uid READ uid WRITE load NOTIFY loaded)
    Q_PROPERTY(bool isNew READ isNew NOTIFY loaded)
    // The form, as the page shows it and hands it back before submit(). One
    // signal each: the page writes them one by one, and a shared signal
    // would put the fields not yet written back to their starting values.
    Q_PROPERTY(QString label MEMBER label NOTIFY labelChanged)
    Q_PROPERTY(QString domain MEMBER domain NOTIFY domainChanged)
    Q_PROPERTY(QString user MEMBER user NOTIFY userChanged)
    Q_PROPERTY(QString password MEMBER password NOTIFY passwordChanged)
    Q_PROPERTY(QString displayName MEMBER displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString transport MEMBER transport NOTIFY transportChanged)
    // 0 disabled, 1 optional, 2 mandatory.
    Q_PROPERTY(int srtp MEMBER srtp NOTIFY srtpChanged)
    // Optional: what the voicemail action dials when the server names no
    // address, and the code dialled before a colleague's number to pick up
    // its call.
    Q_PROPERTY(QString voicemailNumber MEMBER voicemailNumber NOTIFY voicemailNumberChanged)
    Q_PROPERTY(QString pickupCode MEMBER pickupCode NOTIFY pickupCodeChanged)
    // Where the line forwards its calls (empty: not), and what is wrong
    // with it after a submit.
    Q_PROPERTY(QString forwardAlways MEMBER forwardAlways NOTIFY forwardingChanged)
    Q_PROPERTY(QString forwardBusy MEMBER forwardBusy NOTIFY forwardingChanged)
    Q_PROPERTY(QString forwardNoAnswer MEMBER forwardNoAnswer NOTIFY forwardingChanged)
    Q_PROPERTY(int forwardNoAnswerSeconds MEMBER forwardNoAnswerSeconds NOTIFY forwardingChanged)
    Q_PROPERTY(bool forwardingSet READ forwardingSet NOTIFY loaded)
    // The line answers at once when its server asks (intercom).
    Q_PROPERTY(bool intercomAnswer MEMBER intercomAnswer NOTIFY forwardingChanged)
    Q_PROPERTY(QString forwardingError READ forwardingError NOTIFY errorsChanged)
    // The transports on offer (UDP, TCP and, only with TLS, TLS): their
    // stored values and, in the same order, their names.
    Q_PROPERTY(QStringList transportValues READ transportValues NOTIFY loaded)
    Q_PROPERTY(QStringList transportTexts READ transportTexts NOTIFY loaded)
    // Where the chosen transport is among those on offer; -1 when it is not.
    Q_PROPERTY(int transportIndex READ transportIndex NOTIFY transportChanged)
    // The name of the stored transport, offered or not.
    Q_PROPERTY(QString transportText READ transportText NOTIFY transportChanged)
    // The texts under the server and user fields after a submit; empty when
    // the field is fine.
    Q_PROPERTY(QString serverError READ serverError NOTIFY errorsChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY errorsChanged)
    // The longest text each field takes (SipAccountLimits).
    Q_PROPERTY(int labelLimit MEMBER labelLimit CONSTANT)
    Q_PROPERTY(int domainLimit MEMBER domainLimit CONSTANT)
    Q_PROPERTY(int userLimit MEMBER userLimit CONSTANT)
    Q_PROPERTY(int passwordLimit MEMBER passwordLimit CONSTANT)
    Q_PROPERTY(int displayNameLimit MEMBER displayNameLimit CONSTANT)
    Q_PROPERTY(int voicemailNumberLimit MEMBER voicemailNumberLimit CONSTANT)
    Q_PROPERTY(int pickupCodeLimit MEMBER pickupCodeLimit CONSTANT)

public:
    explicit AccountEditor(QObject *parent = nullptr);
    AccountEditor(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    QString uid() const { return accountUid; }
    void load(const QString &uid);
    bool isNew() const { return fresh; }
    QStringList transportValues() const { return values; }
    QStringList transportTexts() const { return texts; }
    int transportIndex() const { return int(values.indexOf(transport)); }
    QString transportText() const;
    QString serverError() const { return serverText; }
    QString userError() const { return userText; }
    QString forwardingError() const { return forwardingText; }
    // The line forwards some calls already (its section opens unfolded).
    bool forwardingSet() const;

    int labelLimit = SipAccountLimits::label;
    int domainLimit = SipAccountLimits::domain;
    int userLimit = SipAccountLimits::user;
    int passwordLimit = SipAccountLimits::password;
    int displayNameLimit = SipAccountLimits::displayName;
    int voicemailNumberLimit = SipAccountLimits::voicemailNumber;
    int pickupCodeLimit = SipAccountLimits::pickupCode;

    // Checks the form; stores the account and gives true when it is fine,
    // otherwise gives false with the error texts set.
    Q_INVOKABLE bool submit();

    QString label;
    QString domain;
    QString user;
    QString password;
    QString displayName;
    QString transport;
    int srtp = 0;
    QString voicemailNumber;
    QString pickupCode;
    QString forwardAlways;
    QString forwardBusy;
    QString forwardNoAnswer;
    int forwardNoAnswerSeconds = 20;
    bool intercomAnswer = false;

signals:
    void loaded();
    void labelChanged();
    void domainChanged();
    void userChanged();
    void passwordChanged();
    void displayNameChanged();
    void transportChanged();
    void srtpChanged();
    void voicemailNumberChanged();
    void pickupCodeChanged();
    void errorsChanged();
    void forwardingChanged();

private:
    SipService &service;
    LocaleController &locale;
    QString accountUid;
    bool fresh = true;
    QStringList values;
    QStringList texts;
    QString serverText;
    QString userText;
    QString forwardingText;
};
