import QtQuick
import QtQuick.Controls
import Torvi

// A menu as wide as its widest entry needs, and never wider than the window,
// inside which it always stays: opened near an edge it moves in rather than
// cutting its entries.
Menu {
    id: menu

    // The least room between the menu and the window's edges.
    margins: 8

    readonly property real widestEntry: {
        let widest = 0;
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i);
            if (entry && entry.visible)
                widest = Math.max(widest, entry.implicitWidth);
        }
        return widest;
    }
    readonly property real windowWidth: parent && parent.Window.window ? parent.Window.window.width
                                                                       : 10000

    width: Math.min(Math.max(implicitBackgroundWidth, widestEntry + leftPadding + rightPadding),
                    windowWidth - 2 * margins)

    Component.onCompleted: Shadows.keepDrawable(menu)
}
