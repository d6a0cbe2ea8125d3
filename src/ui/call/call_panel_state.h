#pragma once
// The call panel's state: what screen::callPanelView gives, as QML reads it.

#include "call_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;
class CallTileModel;

// The call panel as QML reads it: one object, rebuilt from the service at
// every change and in the language chosen.
class CallPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("call_tile_model.h")
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(int focusId READ focusId NOTIFY changed)
    Q_PROPERTY(bool ringing READ ringing NOTIFY changed)
    Q_PROPERTY(bool incoming READ incoming NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString lineTitle READ lineTitle NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool transferring READ transferring NOTIFY changed)
    // The other ringing calls, while the focus call rings.
    Q_PROPERTY(CallTileModel *otherBanners READ otherBanners CONSTANT)
    // The call waiting behind the focus call: its id (-1: none) and name.
    Q_PROPERTY(int waitingId READ waitingId NOTIFY changed)
    Q_PROPERTY(QString waitingName READ waitingName NOTIFY changed)
    Q_PROPERTY(CallTileModel *heldTiles READ heldTiles CONSTANT)
    Q_PROPERTY(bool gap READ gap NOTIFY changed)
    Q_PROPERTY(bool conferenceRow READ conferenceRow NOTIFY changed)
    Q_PROPERTY(bool mergeShown READ mergeShown NOTIFY changed)
    Q_PROPERTY(int handOverId READ handOverId NOTIFY changed)
    Q_PROPERTY(QString handOverHint READ handOverHint NOTIFY changed)
    Q_PROPERTY(QString barText READ barText NOTIFY changed)
    // The connection's level, 0 not measured, 1 good, 2 fair, 3 poor, and
    // its description; empty while the call is not connected or is held.
    Q_PROPERTY(int quality READ quality NOTIFY changed)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY changed)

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
    QString announcement() const { return current.announcement; }
    bool connected() const { return current.connected; }
    bool muted() const { return current.muted; }
    bool held() const { return current.held; }
    bool recording() const { return current.recording; }
    bool transferring() const { return current.transferring; }
    CallTileModel *otherBanners() const { return bannerModel; }
    int waitingId() const { return current.waiting ? current.waiting->id : -1; }
    QString waitingName() const { return current.waiting ? current.waiting->name : QString(); }
    CallTileModel *heldTiles() const { return heldModel; }
    bool gap() const { return current.gap; }
    bool conferenceRow() const { return current.conferenceRow; }
    bool mergeShown() const { return current.mergeShown; }
    int handOverId() const { return current.handOverId; }
    QString handOverHint() const { return current.handOverHint; }
    QString barText() const { return bar; }
    int quality() const { return int(current.quality); }
    QString qualityText() const { return current.qualityText; }

    // The transfer sheet closed: with the text, or cancelled.
    Q_INVOKABLE void finishTransfer(const QString &text, bool cancelled);

signals:
    void changed();

private:
    SipService &service;
    LocaleController &locale;
    CallTileModel *bannerModel;
    CallTileModel *heldModel;
    screen::CallPanelView current;
    QString bar;
};
