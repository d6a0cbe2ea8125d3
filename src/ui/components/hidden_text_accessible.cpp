/*
 * Replaces the accessible object of chosen text fields with one that reads what the field
 * displays. setField enters the field in a shared map and installs a factory; when Qt next asks
 * for the field's accessible object, the factory finds it in the map and makes a HiddenText. That
 * object keeps no copy of the text: it reads the item's properties at each question, and takes the
 * name from the HiddenTextAccessible the map gives.
 */
#include "hidden_text_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QHash>
#include <QQuickWindow>

namespace {

// The fields being watched, and by whom.
QHash<const QObject *, const HiddenTextAccessible *> &watchers() {
    static QHash<const QObject *, const HiddenTextAccessible *> map;
    return map;
}

// One object answers as the accessible item, its text interface and its action interface. The cast
// in item() holds because the factory makes one only for map keys, and setField enters nothing but
// QQuickItems.
class HiddenText : public QAccessibleObject,
                   public QAccessibleTextInterface,
                   public QAccessibleActionInterface {
public:
    explicit HiddenText(QQuickItem *item) : QAccessibleObject(item) {}

    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

    // As the field shows it: TextInput.Normal is 0, every other echo mode
    // draws something else than the text.
    QString shown() const {
        const bool hidden = item()->property("echoMode").toInt() != 0;
        return item()->property(hidden ? "displayText" : "text").toString();
    }

    QWindow *window() const override { return item()->window(); }

    // Climbs to the nearest ancestor that has an accessible object, skipping those without. At the
    // window's content item the window itself is the answer, which ties the field into the
    // window's tree.
    QAccessibleInterface *parent() const override {
        QQuickWindow *window = item()->window();
        for (QQuickItem *up = item()->parentItem(); up; up = up->parentItem()) {
            if (window && up == window->contentItem())
                return QAccessible::queryAccessibleInterface(window);
            if (QAccessibleInterface *found = QAccessible::queryAccessibleInterface(up))
                return found;
        }
        return nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // In screen coordinates, from item to scene to global; empty while the field is invisible or
    // in no window.
    QRect rect() const override {
        const QQuickWindow *window = item()->window();
        if (!window || !item()->isVisible())
            return {};
        const QPoint corner = window->mapToGlobal(item()->mapToScene(QPointF(0, 0)).toPoint());
        return QRect(corner, item()->size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    // Worked out afresh at each call, so passwordEdit goes off as soon as echoMode becomes 0.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.editable = true;
        state.focusable = item()->activeFocusOnTab() || item()->isEnabled();
        state.focused = item()->hasActiveFocus();
        state.invisible = !item()->isVisible() || !item()->window();
        state.disabled = !item()->isEnabled();
        state.passwordEdit = item()->property("echoMode").toInt() != 0;
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            // Looked up at each reading, so a changed name needs no new object; a field without an
            // entry has an empty name.
            if (const HiddenTextAccessible *watcher = HiddenTextAccessible::of(item()))
                return watcher->name;
            return {};
        case QAccessible::Value:
            return shown();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    // The casts matter: with several base classes, each interface sits at its own address within
    // the object, and the caller takes the bare pointer as exactly the type it asked for.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return QAccessibleObject::interface_cast(type);
    }

    // The text interface, over what the field shows.
    void selection(int index, int *start, int *end) const override {
        *start = index == 0 ? item()->property("selectionStart").toInt() : 0;
        *end = index == 0 ? item()->property("selectionEnd").toInt() : 0;
    }
    // Equal ends mean no selection: 3 and 3 give 0, 3 and 7 give 1.
    int selectionCount() const override {
        return item()->property("selectionStart") != item()->property("selectionEnd") ? 1 : 0;
    }
    // The selection can be read here but not changed, unlike the cursor position.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        item()->setProperty("cursorPosition", position);
    }
    // The end is exclusive: 2 to 5 gives three characters. Positions count in the shown string, as
    // characterCount does.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as a single run without attributes.
    QString attributes(int, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Taking the focus, as for any field.
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString &action) override {
        if (action == setFocusAction())
            item()->forceActiveFocus();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// Null for a field not in the map leaves the object to the other factories. A HiddenText made here
// belongs to Qt's accessibility cache from then on.
QAccessibleInterface *hiddenTextFactory(const QString &, QObject *object) {
    if (!watchers().contains(object))
        return nullptr;
    return new HiddenText(static_cast<QQuickItem *>(object));
}

} // namespace

HiddenTextAccessible::~HiddenTextAccessible() {
    setField(nullptr);
}

const HiddenTextAccessible *HiddenTextAccessible::of(const QObject *item) {
    return watchers().value(item, nullptr);
}

void HiddenTextAccessible::setField(QQuickItem *item) {
    if (item == watched)
        return;
    // Moving to another field takes the old one out of the map first.
    if (watched)
        watchers().remove(watched.data());
    watched = item;
    if (item) {
        // Asked after Qt Quick's own factory, which a window installed
        // before any field of ours existed: the last one installed is asked
        // first.
        QAccessible::installFactory(hiddenTextFactory);
        // The entry must be there before the query below, which may itself call the factory when
        // no object exists yet.
        watchers().insert(item, this);
        // The field may already have Qt Quick's object (it is made with
        // the field): it goes, and the next reader gets ours.
        QAccessibleInterface *current = QAccessible::queryAccessibleInterface(item);
        // If the query has just made a HiddenText, it stays; any other kind is deleted by its id,
        // which also takes it out of Qt's cache.
        if (current && !dynamic_cast<HiddenText *>(current))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
    emit fieldChanged();
}
