import QtQuick
import QtQuick.Controls
import Torvi

// A round button showing one symbol, with a tooltip.
ToolButton {
    id: button
    property string iconName
    property string tip
    property color iconColor: Theme.onSurface
    property real iconSize: 24
    // The selected look: a tinted circle behind the symbol.
    property bool selected: false

    implicitWidth: 40
    implicitHeight: 40
    // Reached with Tab; a click leaves the focus where the user types.
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    contentItem: Icon {
        name: button.iconName
        size: button.iconSize
        color: button.iconColor
        opacity: button.enabled ? 1 : 0.38
    }
    background: Rectangle {
        radius: width / 2
        color: button.selected ? Theme.primaryContainer
                               : (button.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                                           Theme.onSurface.b, 0.08)
                                                 : "transparent")
        FocusRing {
            visible: button.visualFocus
            shapeRadius: parent.radius
        }
    }
    // After a press the tooltip stays away until the mouse leaves: the button
    // has done its work, and its tip would cover what it opened.
    property bool tipSpent: false
    onPressed: tipSpent = true
    onHoveredChanged: {
        if (!hovered)
            tipSpent = false;
    }
    // Named after its action: the tooltip's text, unless a use names it.
    Accessible.name: tip
    ToolTip.visible: hovered && !tipSpent && tip !== ""
    ToolTip.text: tip
    ToolTip.delay: 500
}
