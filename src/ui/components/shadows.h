#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The Material controls draw their shadows (elevation) with a layer whose
// effect is a shader. Qt Quick's software renderer has no shaders: it draws
// neither the shadow nor the layer's content, so a switch loses its handle,
// a drop-down its surface and a popup its background, while each layer still
// keeps pictures of several times the control's size. Where the scene is drawn
// in software, keepDrawable takes those layers off with their effect: the
// control is drawn as it is, without a shadow. Elsewhere it changes nothing.
class Shadows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A control or popup: its items and its popup's background.
    Q_INVOKABLE void keepDrawable(QObject *control) const;

    // True where the window (or, before it has one, the program) draws its
    // scene in software.
    static bool drawnInSoftware(const QQuickItem *item);
    // Takes the layers with an effect off in the tree under item; returns how
    // many.
    static int dropLayerEffects(QQuickItem *item);
};
