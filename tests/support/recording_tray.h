#pragma once
// A tray icon that only records what the program sets on it; a test emits
// its signals to stand for the user's clicks.

#include "tray_host.h"

class RecordingTray : public TrayIcon {
public:
    QString icon;
    QString toolTip;
    QList<MenuItem> menu;
    bool removed = false;
    void setIcon(const QString &path) override { icon = path; }
    void setToolTip(const QString &text) override { toolTip = text; }
    void setMenu(const QList<MenuItem> &items) override { menu = items; }
    void openMenu() override {}
    void remove() override { removed = true; }
};
