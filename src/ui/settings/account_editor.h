#pragma once

#include "choice_model.h"
#include "sip_account.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;

// The account editor's form: a copy of the account being edited (or of a
// fresh one) that the page writes into, the transports and encryption modes
// on offer, and the submit, which checks the copy by the line's own rules
// and, when it is fine, hands it to the service for storing. Created by QML
// it works with the service and the language handed to QML (see
// provideQmlSingletons); created directly it takes both.
class AccountEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The account to edit, empty for a new one; setting it loads its values.
    Q_PROPERTY(QString uid READ uid WRITE load NOTIFY loaded)
    Q_PROPERTY(bool isNew READ isNew NOTIFY loaded)
    // The copy's fields, as the page shows them and hands them back before
    // submit(). One signal each: the page writes them one by one, and a
    // shared signal would put the fields not yet written back to their
    // starting values.
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(
        LineSettings::Transport transport READ transport WRITE setTransport NOTIFY transportChanged)
    Q_PROPERTY(LineSettings::SrtpMode srtp READ srtp WRITE setSrtp NOTIFY srtpChanged)
    // Optional: what the voicemail action dials when the server names no
    // address, and the code dialled before a colleague's number to pick up
    // its call.
    Q_PROPERTY(QString voicemailNumber READ voicemailNumber WRITE setVoicemailNumber NOTIFY
                   voicemailNumberChanged)
    Q_PROPERTY(QString pickupCode READ pickupCode WRITE setPickupCode NOTIFY pickupCodeChanged)
    // The transports on offer (UDP, TCP and, only with TLS, TLS), the chosen
    // one among them (-1 when it is not offered) and its name, offered or not.
    Q_PROPERTY(ChoiceModel *transportChoices READ transportChoices CONSTANT)
    // The encryption modes and the chosen one.
    Q_PROPERTY(ChoiceModel *srtpChoices READ srtpChoices CONSTANT)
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

    QString uid() const { return draft.uid; }
    void load(const QString &uid);
    bool isNew() const { return fresh; }

    QString label() const { return draft.label; }
    QString domain() const { return draft.domain; }
    QString user() const { return draft.user; }
    QString password() const { return draft.password; }
    QString displayName() const { return draft.displayName; }
    Transport transport() const { return draft.transport; }
    SrtpMode srtp() const { return draft.srtp; }
    QString voicemailNumber() const { return draft.voicemailNumber; }
    QString pickupCode() const { return draft.pickupCode; }
    void setLabel(const QString &value);
    void setDomain(const QString &value);
    void setUser(const QString &value);
    void setPassword(const QString &value);
    void setDisplayName(const QString &value);
    void setTransport(Transport value);
    void setSrtp(SrtpMode value);
    void setVoicemailNumber(const QString &value);
    void setPickupCode(const QString &value);

    ChoiceModel *transportChoices() { return &transports; }
    ChoiceModel *srtpChoices() { return &srtpModes; }
    QString serverError() const { return errorOf(LineProblem::serverMissing); }
    QString userError() const { return errorOf(LineProblem::userMissing); }

    int labelLimit = SipAccountLimits::label;
    int domainLimit = SipAccountLimits::domain;
    int userLimit = SipAccountLimits::user;
    int passwordLimit = SipAccountLimits::password;
    int displayNameLimit = SipAccountLimits::displayName;
    int voicemailNumberLimit = SipAccountLimits::voicemailNumber;
    int pickupCodeLimit = SipAccountLimits::pickupCode;

    // Checks the copy; stores the account and gives true when it is fine,
    // otherwise gives false with the error texts set.
    Q_INVOKABLE bool submit();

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

private:
    QString errorOf(LineProblem problem) const;
    void showChoices();

    SipService &service;
    LocaleController &locale;
    // The account as edited; its run-time state is not the editor's.
    SipAccount draft;
    bool fresh = true;
    ChoiceModel transports;
    ChoiceModel srtpModes;
    QList<LineProblem> shownProblems;
};
