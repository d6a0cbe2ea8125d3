#pragma once
// The call panel's state: what screen::callPanelView gives, as QML reads it.

#include "call_rules.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;

// The call panel as QML reads it: one object, rebuilt from the service at
// every change and in the language chosen.
class CallPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(int focusId READ focusId NOTIFY changed)
    Q_PROPERTY(bool ringing READ ringing NOTIFY changed)
    Q_PROPERTY(bool incoming READ incoming NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString lineTitle READ lineTitle NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool transferring READ transferring NOTIFY changed)
    Q_PROPERTY(QVariantList otherBanners READ otherBanners NOTIFY changed)
    Q_PROPERTY(QVariantMap waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QVariantList heldTiles READ heldTiles NOTIFY changed)
    Q_PROPERTY(bool gap READ gap NOTIFY changed)
    Q_PROPERTY(bool conferenceRow READ conferenceRow NOTIFY changed)
    Q_PROPERTY(bool mergeShown READ mergeShown NOTIFY changed)
    Q_PROPERTY(int handOverId READ handOverId NOTIFY changed)
    Q_PROPERTY(QString handOverHint READ handOverHint NOTIFY changed)
    Q_PROPERTY(QString barText READ barText NOTIFY changed)

public:
    explicit CallPanelState(QObject *parent = nullptr);
    CallPanelState(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    // Reads the service again and notifies.
    void refresh();
    const screen::CallPanelView &view() const { return current; }

    bool present() const { return current.present; }
    int focusId() const { return current.focusId; }
    bool ringing() const { return current.ringing; }
    bool incoming() const { return current.incoming; }
    QString label() const { return current.label; }
    QString lineTitle() const { return current.lineTitle; }
    QString status() const { return current.status; }
    bool connected() const { return current.connected; }
    bool muted() const { return current.muted; }
    bool held() const { return current.held; }
    bool recording() const { return current.recording; }
    bool transferring() const { return current.transferring; }
    QVariantList otherBanners() const;
    QVariantMap waiting() const;
    QVariantList heldTiles() const;
    bool gap() const { return current.gap; }
    bool conferenceRow() const { return current.conferenceRow; }
    bool mergeShown() const { return current.mergeShown; }
    int handOverId() const { return current.handOverId; }
    QString handOverHint() const { return current.handOverHint; }
    QString barText() const { return bar; }

    // The transfer sheet closed: with the text, or cancelled.
    Q_INVOKABLE void finishTransfer(const QString &text, bool cancelled);

signals:
    void changed();

private:
    SipService &service;
    LocaleController &locale;
    screen::CallPanelView current;
    QString bar;
};
