#include "shadows.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <memory>

bool Shadows::drawnInSoftware(const QQuickItem *item) {
    if (const QQuickWindow *window = item ? item->window() : nullptr) {
        if (const QSGRendererInterface *renderer = window->rendererInterface())
            return renderer->graphicsApi() == QSGRendererInterface::Software;
    }
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}

int Shadows::dropLayerEffects(QQuickItem *item) {
    if (!item)
        return 0;
    int dropped = 0;
    // The layer's group object exists once something asked for it; every
    // layered item has one.
    if (QObject *layer = item->property("layer").value<QObject *>();
        layer && layer->property("effect").value<QQmlComponent *>()) {
        // The layer goes with its effect: without one it would only draw the
        // item into a picture of its own first. Written as QML writes, so that
        // the control's binding (on with elevation) is taken off too.
        QQmlProperty(layer, QStringLiteral("enabled")).write(false);
        layer->setProperty("effect", QVariant::fromValue<QQmlComponent *>(nullptr));
        ++dropped;
    }
    // Dropping an effect removes its items, which sit beside the layered item.
    QList<QPointer<QQuickItem>> children;
    for (QQuickItem *child : item->childItems())
        children.append(child);
    for (const QPointer<QQuickItem> &child : children) {
        if (child)
            dropped += dropLayerEffects(child);
    }
    return dropped;
}

void Shadows::keepDrawable(QObject *control) const {
    auto *item = qobject_cast<QQuickItem *>(control);
    // A popup is no item; a drop-down is one, with a popup of its own.
    QObject *popup = item ? control->property("popup").value<QObject *>() : control;
    auto *background = popup ? popup->property("background").value<QQuickItem *>() : nullptr;
    QQuickItem *probe = item ? item : background;
    if (probe && !probe->window()) {
        // Made before it is in a window (the content of a dialog not yet
        // shown): how the window draws is known once it is in one.
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(probe, &QQuickItem::windowChanged, probe,
                           [this, control = QPointer<QObject>(control), waiting](QQuickWindow *w) {
                               if (!w)
                                   return;
                               disconnect(*waiting);
                               QTimer::singleShot(0, this, [this, control] {
                                   if (control)
                                       keepDrawable(control);
                               });
                           });
        return;
    }
    if (!drawnInSoftware(probe))
        return;
    dropLayerEffects(item);
    dropLayerEffects(background);
}
