#pragma once
// The call panel's state: what screen::callPanelView gives, as QML reads it.

#include "call_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocaleController;
class SipService;
// The name is enough for the pointers here; the code moc generates needs the complete type, which
// Q_MOC_INCLUDE brings in.
class CallTileModel;

// The call panel as QML reads it: one object, rebuilt from the service at
// every change and in the language chosen.
class CallPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("call_tile_model.h")
    // What the panel shows for the call in focus, and around it.
    Q_PROPERTY(screen::CallPanelView view READ view NOTIFY changed)
    // The other ringing calls, while the focus call rings.
    Q_PROPERTY(CallTileModel *otherBanners READ otherBanners CONSTANT)
    Q_PROPERTY(CallTileModel *heldTiles READ heldTiles CONSTANT)
    Q_PROPERTY(QString barText READ barText NOTIFY changed)

public:
    // QML creates a QML_ELEMENT type without arguments, so this constructor must stay callable
    // that way.
    explicit CallPanelState(QObject *parent = nullptr);
    CallPanelState(SipService &service, LocaleController &locale, QObject *parent = nullptr);

    // Reads the service again and notifies.
    void refresh();
    screen::CallPanelView view() const { return current; }

    CallTileModel *otherBanners() const { return bannerModel; }
    CallTileModel *heldTiles() const { return heldModel; }
    QString barText() const { return bar; }

    // The transfer sheet closed: with the text, or cancelled.
    Q_INVOKABLE void finishTransfer(const QString &text, bool cancelled);

signals:
    // Sent at the end of every refresh, without comparing old and new values.
    void changed();

private:
    // Both are held by reference and not owned, so they must outlive this object.
    SipService &service;
    LocaleController &locale;
    // Created once with this object as parent, which deletes them; replacing one later would break
    // the CONSTANT promise of its property.
    CallTileModel *bannerModel;
    CallTileModel *heldModel;
    screen::CallPanelView current;
    QString bar;
};
