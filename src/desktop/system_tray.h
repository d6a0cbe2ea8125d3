/*
 * Declares the tray icon built on Qt's own classes, with the menu last set remembered so that an
 * equal one is not rebuilt.
 */
#pragma once

#include "tray_icon.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The desktop's tray through QSystemTrayIcon.
class SystemTray : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTray(QObject *parent = nullptr);
    ~SystemTray() override;

    static bool available();

    void setIcon(const QString &path) override;
    void setToolTip(const QString &text) override;
    void setMenu(const QList<MenuItem> &items) override;
    void openMenu() override;
    void remove() override;

private:
    // Declared before icon, so destroyed after it: the icon holds a plain pointer to this menu and
    // does not own it.
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QSystemTrayIcon> icon;
    QList<MenuItem> shown;
};
