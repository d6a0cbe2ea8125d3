/*
 * Puts Qt's system tray icon and its context menu behind the TrayIcon interface, turning clicks
 * and chosen entries into that interface's signals. Each entry carries its key, so a listener
 * learns which one was chosen without knowing the QAction. The icon stays unseen until setIcon
 * gives it a picture.
 */
#include "system_tray.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

SystemTray::SystemTray(QObject *parent)
    : TrayIcon(parent), menu(std::make_unique<QMenu>()), icon(std::make_unique<QSystemTrayIcon>()) {
    icon->setContextMenu(menu.get());
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Double and middle clicks raise no signal.
                if (reason == QSystemTrayIcon::Trigger)
                    emit leftPressed();
                else if (reason == QSystemTrayIcon::Context)
                    emit rightPressed();
            });
}

SystemTray::~SystemTray() = default;

bool SystemTray::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::setIcon(const QString &path) {
    icon->setIcon(QIcon(path));
    icon->show();
}

void SystemTray::setToolTip(const QString &text) {
    icon->setToolTip(text);
}

void SystemTray::setMenu(const QList<MenuItem> &items) {
    if (items == shown)
        return; // rebuilt only when it changed
    shown = items;
    menu->clear();
    for (const MenuItem &item : items) {
        if (item.key.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.text);
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        // The key is copied into the lambda, since item refers to the caller's list, which may be
        // gone by the time the entry is chosen.
        const QString key = item.key;
        connect(action, &QAction::triggered, this, [this, key] { emit menuItemChosen(key); });
    }
}

void SystemTray::openMenu() {
    // The context menu opens by itself on a right click.
}

void SystemTray::remove() {
    icon->hide();
}
