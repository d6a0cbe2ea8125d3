#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The tray icon as the tray host drives it. The program uses SystemTray; the
// tests put a recording stand-in in its place.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct MenuItem {
        QString key; // empty for a separator
        QString text;
        bool enabled = true;
        // A switch: shown with a check mark when checked.
        bool checkable = false;
        bool checked = false;
        bool operator==(const MenuItem &) const = default;
    };

    using QObject::QObject;
    virtual void setIcon(const QString &path) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setMenu(const QList<MenuItem> &items) = 0;
    virtual void openMenu() = 0;
    virtual void remove() = 0;

signals:
    void leftPressed();
    void rightPressed();
    void menuItemChosen(const QString &key);
};
