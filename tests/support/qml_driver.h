#pragma once
// Drives a QML window the way a user does: finds objects by their objectName,
// clicks at an item's centre with real mouse events, types with real key
// events, and reads what an object shows. Every check it makes on the way
// (the item exists, it is shown, it took the focus) is recorded as a test
// failure naming the object, and the call returns false.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <QSize>

class QObject;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

class QmlDriver {
public:
    explicit QmlDriver(QQuickWindow *window = nullptr) : win(window) {}

    void setWindow(QQuickWindow *window) { win = window; }
    // Loads the program's root window into the engine, drives it from now
    // on, gives it this size (its own when empty), shows it and waits until
    // it is on screen. The caller owns the window.
    bool loadMain(QQmlApplicationEngine &engine, QSize size = {});
    QQuickWindow *window() const { return win; }

    // Before a click, an item inside the scroll view of this name (or of
    // one of these names) is scrolled into sight first.
    void setScrollArea(const QString &name) { scrollAreas = {name}; }
    void setScrollAreas(const QStringList &names) { scrollAreas = names; }

    // Every object of that name in the window, items and plain objects
    // alike: delegates, popups and dialogs are not all QObject children, so
    // the item tree is searched too.
    QList<QObject *> objects(const QString &name) const;
    // The object of that name; a shown item wins over a hidden one (say one
    // that a Loader is about to delete), otherwise the first found.
    QObject *object(const QString &name) const;
    // The same among items only.
    QQuickItem *item(const QString &name) const;
    // The same below `within` only; nothing when `within` is null.
    QList<QObject *> objects(const QString &name, QObject *within) const;
    QObject *object(const QString &name, QObject *within) const;
    QQuickItem *item(const QString &name, QObject *within) const;
    // The item exists and is visible.
    bool shown(const QString &name) const;
    // Whether the window, as drawn now, shows the item's own "color" in the
    // middle of the item (within 8 of each channel): the item is drawn there.
    bool drawnInItsColour(QQuickItem *item) const;
    // Waits until the item of that name is shown; null when it never is.
    QQuickItem *waitFor(const QString &name, int timeoutMs = 5000) const;
    // The item of that name inside the shown item `parent` (a row of a
    // list, say); null when either is missing.
    QQuickItem *itemIn(const QString &parent, const QString &name) const;
    // The object's "text" property, or a marker naming a missing object.
    QString textOf(const QString &name) const;
    QString textIn(const QString &parent, const QString &name) const;
    // `root` and every item below it, depth first.
    QList<QQuickItem *> allItems(QQuickItem *root = nullptr) const;
    // A shown entry of a list or menu (an item with a "highlighted"
    // property) with this text.
    QQuickItem *entryByText(const QString &text) const;
    // The texts of the tooltips on screen now.
    QStringList shownToolTips() const;

    // A left click at the centre of the item. The layout gets a frame to
    // settle first, and the item is looked up after it.
    bool click(const QString &name);
    bool click(QQuickItem *target);
    // Clicks the named child of `parent`, both looked up after the frame: a
    // reload of a list replaces its rows.
    bool clickIn(const QString &parent, const QString &name);
    // Typed character by character into whatever has the focus.
    void type(const QString &text);
    // Clicks the field, waits until it has the focus, and types.
    bool typeInto(const QString &name, const QString &text);
    void press(Qt::Key key, int times = 1);
    // Presses the key into the named field, each time only once the field
    // has the focus; fails naming the field when it does not get it.
    bool pressIn(const QString &name, Qt::Key key, int times = 1);
    void press(QKeySequence::StandardKey sequence);
    // Presses Tab until the item of that name has the focus, at most
    // `maxPresses` times; fails naming the item and the one that had the
    // focus last when it never gets it.
    bool tabTo(const QString &name, int maxPresses = 40);

private:
    QQuickItem *rootItem() const;
    static QObject *preferShown(const QList<QObject *> &found);
    static QQuickItem *preferShownItem(const QList<QObject *> &found);
    void reveal(QQuickItem *target);
    bool clickFound(QQuickItem *target, const QString &about);
    bool waitForFocus(const QString &name);

    QQuickWindow *win = nullptr;
    QStringList scrollAreas;
};
