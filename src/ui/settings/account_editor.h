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
    // The network settings, each optional; the two intervals as typed
    // (empty: unset).
    Q_PROPERTY(
        QString outboundProxy READ outboundProxy WRITE setOutboundProxy NOTIFY outboundProxyChanged)
    Q_PROPERTY(QString authUser READ authUser WRITE setAuthUser NOTIFY authUserChanged)
    Q_PROPERTY(QString expires READ expires WRITE setExpires NOTIFY expiresChanged)
    Q_PROPERTY(QString stunServer READ stunServer WRITE setStunServer NOTIFY stunServerChanged)
    Q_PROPERTY(bool ice READ ice WRITE setIce NOTIFY iceChanged)
    Q_PROPERTY(bool turn READ turn WRITE setTurn NOTIFY turnChanged)
    Q_PROPERTY(QString turnUser READ turnUser WRITE setTurnUser NOTIFY turnUserChanged)
    Q_PROPERTY(
        QString turnPassword READ turnPassword WRITE setTurnPassword NOTIFY turnPasswordChanged)
    Q_PROPERTY(QString keepalive READ keepalive WRITE setKeepalive NOTIFY keepaliveChanged)
    // Whether any network setting is set: the section opens by itself then.
    Q_PROPERTY(bool networkSet READ networkSet NOTIFY loaded)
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
    // The transports on offer (UDP, TCP and, only with TLS, TLS), the chosen
    // one among them (-1 when it is not offered) and its name, offered or not.
    Q_PROPERTY(ChoiceModel *transportChoices READ transportChoices CONSTANT)
    // The encryption modes and the chosen one.
    Q_PROPERTY(ChoiceModel *srtpChoices READ srtpChoices CONSTANT)
    // The texts under the server and user fields after a submit; empty when
    // the field is fine.
    Q_PROPERTY(QString serverError READ serverError NOTIFY errorsChanged)
    Q_PROPERTY(QString userError READ userError NOTIFY errorsChanged)
    Q_PROPERTY(QString outboundProxyError READ outboundProxyError NOTIFY errorsChanged)
    Q_PROPERTY(QString authUserError READ authUserError NOTIFY errorsChanged)
    Q_PROPERTY(QString expiresError READ expiresError NOTIFY errorsChanged)
    Q_PROPERTY(QString stunServerError READ stunServerError NOTIFY errorsChanged)
    Q_PROPERTY(QString turnUserError READ turnUserError NOTIFY errorsChanged)
    Q_PROPERTY(QString turnPasswordError READ turnPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(QString keepaliveError READ keepaliveError NOTIFY errorsChanged)
    // Whether one of those of the network section is shown.
    Q_PROPERTY(bool networkError READ networkError NOTIFY errorsChanged)
    // The longest text each field takes (SipAccountLimits).
    Q_PROPERTY(int labelLimit MEMBER labelLimit CONSTANT)
    Q_PROPERTY(int domainLimit MEMBER domainLimit CONSTANT)
    Q_PROPERTY(int userLimit MEMBER userLimit CONSTANT)
    Q_PROPERTY(int passwordLimit MEMBER passwordLimit CONSTANT)
    Q_PROPERTY(int displayNameLimit MEMBER displayNameLimit CONSTANT)
    Q_PROPERTY(int voicemailNumberLimit MEMBER voicemailNumberLimit CONSTANT)
    Q_PROPERTY(int pickupCodeLimit MEMBER pickupCodeLimit CONSTANT)
    Q_PROPERTY(int outboundProxyLimit MEMBER outboundProxyLimit CONSTANT)
    Q_PROPERTY(int authUserLimit MEMBER authUserLimit CONSTANT)
    Q_PROPERTY(int stunServerLimit MEMBER stunServerLimit CONSTANT)
    Q_PROPERTY(int turnUserLimit MEMBER turnUserLimit CONSTANT)
    Q_PROPERTY(int turnPasswordLimit MEMBER turnPasswordLimit CONSTANT)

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
    QString outboundProxy() const { return draft.network.outboundProxy; }
    QString authUser() const { return draft.network.authUser; }
    QString expires() const { return expiresTyped; }
    QString stunServer() const { return draft.network.stunServer; }
    bool ice() const { return draft.network.ice; }
    bool turn() const { return draft.network.turn; }
    QString turnUser() const { return draft.network.turnUser; }
    QString turnPassword() const { return draft.network.turnPassword; }
    QString keepalive() const { return keepaliveTyped; }
    bool networkSet() const { return draft.network != LineNetwork{}; }
    void setOutboundProxy(const QString &value);
    void setAuthUser(const QString &value);
    void setExpires(const QString &value);
    void setStunServer(const QString &value);
    void setIce(bool value);
    void setTurn(bool value);
    void setTurnUser(const QString &value);
    void setTurnPassword(const QString &value);
    void setKeepalive(const QString &value);

    ChoiceModel *transportChoices() { return &transports; }
    ChoiceModel *srtpChoices() { return &srtpModes; }
    QString serverError() const { return errorOf(LineProblem::serverMissing); }
    QString userError() const { return errorOf(LineProblem::userMissing); }
    QString outboundProxyError() const { return errorOf(LineProblem::outboundProxyInvalid); }
    QString authUserError() const { return errorOf(LineProblem::authUserInvalid); }
    QString expiresError() const { return errorOf(LineProblem::expiresOutOfRange); }
    QString stunServerError() const;
    QString turnUserError() const { return errorOf(LineProblem::turnUserInvalid); }
    QString turnPasswordError() const { return errorOf(LineProblem::turnPasswordInvalid); }
    QString keepaliveError() const { return errorOf(LineProblem::keepaliveOutOfRange); }
    bool networkError() const;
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
    int outboundProxyLimit = SipAccountLimits::outboundProxy;
    int authUserLimit = SipAccountLimits::authUser;
    int stunServerLimit = SipAccountLimits::stunServer;
    int turnUserLimit = SipAccountLimits::turnUser;
    int turnPasswordLimit = SipAccountLimits::turnPassword;

    QString forwardAlways;
    QString forwardBusy;
    QString forwardNoAnswer;
    int forwardNoAnswerSeconds = 20;
    bool intercomAnswer = false;

    // Checks the copy; stores the account and gives true when it is fine,
    // otherwise gives false with the error texts set.
    Q_INVOKABLE bool submit();
    // The server or user field as typed now: an error shown under either
    // goes as soon as that field is right. No error shows before a submit.
    Q_INVOKABLE void fieldsEdited(const QString &typedDomain, const QString &typedUser);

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
    void outboundProxyChanged();
    void authUserChanged();
    void expiresChanged();
    void stunServerChanged();
    void iceChanged();
    void turnChanged();
    void turnUserChanged();
    void turnPasswordChanged();
    void keepaliveChanged();
    void errorsChanged();
    void forwardingChanged();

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
    QString expiresTyped;
    QString keepaliveTyped;
    QString forwardingText;
};
