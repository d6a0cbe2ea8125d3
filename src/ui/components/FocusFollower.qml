import QtQuick
import QtQuick.Controls

// Keeps the control that holds the keyboard's focus in view in a scrolling
// page: when Tab moves the focus to a control below or above the part in
// view, the page scrolls just far enough to show it whole. A focus outside
// the page (a popup, the title bar) leaves the page where it is.
Item {
    id: follower

    // The scroll view whose content (its Flickable) is followed. Untyped:
    // a page's ScrollView can come from the style's module, which Qt 6.4's
    // linter does not take for the Controls' own ScrollView.
    required property var view
    // Room left between the control and the edge it is brought to.
    property real margin: 12

    visible: false

    function follow(focused) {
        const flick = follower.view.contentItem as Flickable;
        if (!focused || !flick || !flick.contentItem)
            return;
        let inside = false;
        for (let item = focused.parent; item && !inside; item = item.parent)
            inside = item === flick.contentItem;
        if (!inside)
            return;
        const top = focused.mapToItem(flick, 0, 0).y;
        const bottom = top + focused.height;
        const most = Math.max(0, flick.contentHeight - flick.height);
        let wanted = flick.contentY;
        if (top < 0)
            wanted = flick.contentY + top - follower.margin;
        else if (bottom > flick.height)
            wanted = flick.contentY + bottom - flick.height + follower.margin;
        wanted = Math.max(0, Math.min(most, wanted));
        if (wanted !== flick.contentY)
            flick.contentY = wanted;
    }

    Connections {
        target: follower.Window.window
        function onActiveFocusItemChanged() {
            follower.follow(follower.Window.window.activeFocusItem);
        }
    }
}
