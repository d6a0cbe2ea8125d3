/*
 * Finds QML objects by objectName and turns clicks and key presses into QTest events on one
 * window. Lookups gather all matches from the object and item trees, then prefer a visible one.
 * Named actions look their target up anew instead of keeping pointers, because delegates can be
 * replaced whenever the event loop runs. A click scrolls its target into view, checks that it is
 * visible and only then computes the point to press. A window must be set, by constructor,
 * setWindow or loadMain, before anything is clicked or typed.
 */
#include "qml_driver.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

// Records a failed check, naming what it was about, as QVERIFY2 would.
bool check(bool ok, const char *what, const QString &about) {
    // The file and line recorded are those of this helper, so the text in about is what tells one
    // failure from another.
    return QTest::qVerify(ok, what, qPrintable(about), __FILE__, __LINE__);
}

// Follows QObject children and visual child items, since an item's visual parent can differ from
// its QObject parent. An object reached by both ways is listed once, in the order first met.
void collect(QObject *root, const QString &name, QList<QObject *> &found) {
    if (root->objectName() == name && !found.contains(root))
        found.append(root);
    QList<QObject *> next = root->children();
    if (auto *quickItem = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : quickItem->childItems()) {
            if (!next.contains(child))
                next.append(child);
        }
    }
    for (QObject *child : next)
        collect(child, name, found);
}

void collectItems(QQuickItem *root, QList<QQuickItem *> &out) {
    out.append(root);
    for (QQuickItem *child : root->childItems())
        collectItems(child, out);
}

} // namespace

bool QmlDriver::loadMain(QQmlApplicationEngine &engine, QSize size) {
    engine.load(QUrl(QStringLiteral("qrc:/Torvi/Main.qml")));
    if (!check(!engine.rootObjects().isEmpty(), "Main.qml loaded", QStringLiteral("the root")))
        return false;
    win = qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
    if (!check(win != nullptr, "the root is a window", QStringLiteral("the root")))
        return false;
    // isEmpty is true as soon as one side is zero or less, so a size with only a width leaves the
    // window as it is.
    if (!size.isEmpty())
        win->resize(size);
    win->show();
    return check(QTest::qWaitForWindowExposed(win), "the window is exposed",
                 QStringLiteral("the root"));
}

// Goes one level above the content item if there is one, so that its siblings are searched too.
// Needs a window.
QQuickItem *QmlDriver::rootItem() const {
    QQuickItem *content = win->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

QList<QObject *> QmlDriver::objects(const QString &name) const {
    QList<QObject *> found;
    if (win) {
        // Popups and dialogs hang off the window; the items off its root.
        collect(win, name, found);
        collect(rootItem(), name, found);
    }
    return found;
}

QList<QObject *> QmlDriver::objects(const QString &name, QObject *within) const {
    QList<QObject *> found;
    if (within)
        collect(within, name, found);
    return found;
}

// Only items can count as shown. Given a plain object, a hidden item and a visible item, the third
// wins; without the visible one, the plain object is returned as the first found. An empty list
// gives null.
QObject *QmlDriver::preferShown(const QList<QObject *> &found) {
    for (QObject *candidate : found) {
        if (auto *quickItem = qobject_cast<QQuickItem *>(candidate);
            quickItem && quickItem->isVisible())
            return candidate;
    }
    return found.value(0);
}

// Differs from preferShown in skipping plain objects: the fallback is the first hidden item, or
// null when there are no items at all.
QQuickItem *QmlDriver::preferShownItem(const QList<QObject *> &found) {
    QQuickItem *hidden = nullptr;
    for (QObject *candidate : found) {
        if (auto *quickItem = qobject_cast<QQuickItem *>(candidate)) {
            if (quickItem->isVisible())
                return quickItem;
            if (!hidden)
                hidden = quickItem;
        }
    }
    return hidden;
}

QObject *QmlDriver::object(const QString &name) const {
    return preferShown(objects(name));
}

QObject *QmlDriver::object(const QString &name, QObject *within) const {
    return preferShown(objects(name, within));
}

QQuickItem *QmlDriver::item(const QString &name) const {
    return preferShownItem(objects(name));
}

QQuickItem *QmlDriver::item(const QString &name, QObject *within) const {
    return preferShownItem(objects(name, within));
}

// item() puts visible matches first, so this is true if any item of that name is visible, even
// beside hidden ones.
bool QmlDriver::shown(const QString &name) const {
    QQuickItem *found = item(name);
    return found && found->isVisible();
}

bool QmlDriver::drawnInItsColour(QQuickItem *item) const {
    if (!item || !item->window())
        return false;
    const QColor expected = item->property("color").value<QColor>();
    const QImage image = item->window()->grabWindow();
    // The grabbed image is in device pixels, the scene in logical ones: at a ratio of 2, a centre
    // at (50, 20) is read at (100, 40).
    const QPointF middle =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) * image.devicePixelRatio();
    const QColor drawn = image.pixelColor(middle.toPoint());
    // An expected red of 200 accepts 192 to 208; the tolerance applies to each channel on its own,
    // and alpha is not compared.
    return qAbs(drawn.red() - expected.red()) <= 8 && qAbs(drawn.green() - expected.green()) <= 8 &&
           qAbs(drawn.blue() - expected.blue()) <= 8;
}

QQuickItem *QmlDriver::waitFor(const QString &name, int timeoutMs) const {
    // Looked up again after the wait, so the pointer is current and not one seen during polling.
    return QTest::qWaitFor([&] { return shown(name); }, timeoutMs) ? item(name) : nullptr;
}

QQuickItem *QmlDriver::itemIn(const QString &parent, const QString &name) const {
    QQuickItem *within = item(parent);
    return within ? item(name, within) : nullptr;
}

QString QmlDriver::textIn(const QString &parent, const QString &name) const {
    QQuickItem *found = itemIn(parent, name);
    return found ? found->property("text").toString()
                 : QStringLiteral("<missing %1/%2>").arg(parent, name);
}

QString QmlDriver::textOf(const QString &name) const {
    QObject *found = object(name);
    return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

QStringList QmlDriver::shownToolTips() const {
    // A tooltip is a popup: its item sits in the window's overlay and its
    // QObject parent is the ToolTip itself.
    QList<QObject *> tips;
    for (QQuickItem *candidate : allItems()) {
        QObject *popup = candidate->parent();
        // Matched by class name, which needs no private Qt header. Several items can share one
        // popup as parent, so each popup is taken once.
        if (popup && popup->inherits("QQuickToolTip") && !tips.contains(popup) &&
            popup->property("visible").toBool())
            tips << popup;
    }
    QStringList out;
    for (QObject *tip : tips)
        out << tip->property("text").toString();
    return out;
}

QList<QQuickItem *> QmlDriver::allItems(QQuickItem *root) const {
    QList<QQuickItem *> out;
    collectItems(root ? root : rootItem(), out);
    return out;
}

QQuickItem *QmlDriver::entryByText(const QString &text) const {
    for (QQuickItem *candidate : allItems()) {
        if (candidate->isVisible() && candidate->property("text").toString() == text &&
            candidate->metaObject()->indexOfProperty("highlighted") >= 0)
            return candidate;
    }
    return nullptr;
}

// Uses the first area in scrollAreas that contains the target. Without such an area, or when its
// contentItem has no contentY, nothing moves.
void QmlDriver::reveal(QQuickItem *target) {
    QQuickItem *scroll = nullptr;
    for (const QString &name : scrollAreas) {
        QQuickItem *area = item(name);
        if (area && area->isAncestorOf(target)) {
            scroll = area;
            break;
        }
    }
    if (!scroll)
        return;
    QQuickItem *flickable = scroll->property("contentItem").value<QQuickItem *>();
    if (!flickable || !flickable->property("contentY").isValid())
        return;
    // The flickable's own coordinates are those of the view: the content
    // moved by contentY already.
    const qreal y = target->mapToItem(flickable, QPointF(0, 0)).y();
    const qreal contentY = flickable->property("contentY").toReal();
    if (y < 0 || y + target->height() > flickable->height()) {
        const qreal maxY =
            std::max<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
        // Places the target 40 below the top edge, within the scroll range. With a view of 400,
        // content of 1000 and contentY 100, a target at y 450 gives 100 + 450 - 40 = 510; one at y
        // 650 gives 710, cut to the maximum of 600.
        flickable->setProperty("contentY", std::clamp<qreal>(contentY + y - 40, 0, maxY));
        // Lets the scroll take effect before the caller works out where to click.
        QTest::qWait(30);
    }
}

bool QmlDriver::clickFound(QQuickItem *target, const QString &about) {
    // Must come before reveal, which dereferences the target.
    if (!check(target, "item exists", about))
        return false;
    reveal(target);
    if (!check(target->isVisible(), "item is visible", about))
        return false;
    // Taken after reveal, because scrolling moves the item. Scene coordinates are window
    // coordinates, as mouseClick expects.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(win, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

bool QmlDriver::click(const QString &name) {
    QTest::qWait(30); // layouts settle on the next frame
    return clickFound(item(name), name);
}

bool QmlDriver::clickIn(const QString &parent, const QString &name) {
    QTest::qWait(30); // layouts settle on the next frame; a reload may replace the rows
    return clickFound(itemIn(parent, name), parent + QLatin1Char('/') + name);
}

bool QmlDriver::click(QQuickItem *target) {
    if (!check(target, "item exists", QStringLiteral("<null item>")))
        return false;
    reveal(target);
    if (!check(target->isVisible(), "item is visible", target->objectName()))
        return false;
    // Events run during this wait and the target is not looked up again, so the caller must pass
    // an item that outlives it.
    QTest::qWait(30); // layouts settle on the next frame
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(win, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

void QmlDriver::type(const QString &text) {
    // Each character is sent as a Latin-1 key, so the text has to stay within Latin-1; others turn
    // into 0.
    for (const QChar c : text)
        QTest::keyClick(win, c.toLatin1());
}

bool QmlDriver::waitForFocus(const QString &name) {
    const bool focused = QTest::qWaitFor(
        [&] {
            // Fetched on each poll, so a field that is recreated while waiting is still found.
            QQuickItem *field = item(name);
            return field && field->hasActiveFocus();
        },
        5000);
    return check(focused, "item has the focus", name);
}

bool QmlDriver::typeInto(const QString &name, const QString &text) {
    // Stops at the first failure, which is already recorded, so no text goes to a wrong field.
    if (!click(name) || !waitForFocus(name))
        return false;
    type(text);
    return true;
}

void QmlDriver::press(Qt::Key key, int times) {
    for (int i = 0; i < times; ++i)
        QTest::keyClick(win, key);
}

bool QmlDriver::pressIn(const QString &name, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) {
        // Asked again before each press, since the previous key may have moved the focus or
        // rebuilt the field.
        if (!waitForFocus(name))
            return false;
        QTest::keyClick(win, key);
    }
    return true;
}

void QmlDriver::press(QKeySequence::StandardKey sequence) {
    QTest::keySequence(win, sequence);
}

bool QmlDriver::tabTo(const QString &name, int maxPresses) {
    const auto focused = [&] {
        QQuickItem *target = item(name);
        return target && win->activeFocusItem() == target;
    };
    // The focus is tested before each press, so an item that already has it gets no Tab. The item
    // itself must be the active focus item; a focused child does not count.
    for (int i = 0; i < maxPresses && !focused(); ++i)
        QTest::keyClick(win, Qt::Key_Tab);
    const QQuickItem *last = win->activeFocusItem();
    return check(focused(), "Tab reaches the item",
                 QStringLiteral("%1 (the focus stayed on %2)")
                     .arg(name, last ? last->objectName() : QStringLiteral("nothing")));
}
