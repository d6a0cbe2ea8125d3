#pragma once
// What a screen reader sees of this program: the accessible objects that Qt's
// bridge publishes over AT-SPI, read back over D-Bus as an assistive tool
// reads them. The accessibility bus is the one that org.a11y.Bus on the
// session bus hands out (support/with-accessibility-bus.sh starts it); the
// program is found among the registry's applications by its process id.
//
// The bridge answers on this thread, so every walk runs its blocking calls
// on a thread of its own while this one keeps handling events.

#include <QList>
#include <QRect>
#include <QString>

struct AccessibleNode {
    // The roles (and names, where there are) from the application's root
    // down to the object, "frame > panel > push button".
    QString path;
    QString parentRole;
    QString parentName;
    QRect extents; // in the window
    QString role;  // as AT-SPI names it: "push button", "check box", "alert"...
    QString name;
    bool focusable = false;
    bool visible = false;
    bool showing = false; // on screen: both SHOWING and VISIBLE
    bool checked = false;
    // What a text object hands out through its text interface (what a
    // screen reader reads aloud of a field), for the text roles only.
    QString text;
};

class AccessibilityTree {
public:
    // Waits until the program shows under the registry's root; false (with
    // the reason in error()) when it never does.
    bool waitForApplication(int timeoutMs = 10000);
    // Every object below the application's root, depth first. Hidden
    // objects' children are not visited: nothing under them is on screen.
    QList<AccessibleNode> walk();
    QString error() const { return problem; }

private:
    QString address; // of the accessibility bus
    QString service; // the program's name on it
    QString problem;
};

// An object a screen reader can move to (showing and focusable) that needs a
// name of its own. Two kinds do not: scroll bars, which a screen reader
// announces by role and orientation and which never take the keyboard focus
// here, and the text inside a named combo box, which is the combo box's value.
bool needsName(const AccessibleNode &node);
// The node has a name a screen reader announces: its own, or for a text
// field the name of the group it sits in. Qt Quick publishes no name at all
// for a field that hides what is typed (a password); a screen reader
// announces the named group around it as the focus enters.
bool hasName(const AccessibleNode &node);

// Those of the nodes that need a name and have none, one per line: role,
// place in the window and the nearest named object before it, which says
// where to look.
QStringList unnamedControls(const QList<AccessibleNode> &nodes);
