import QtQuick
import QtQuick.Controls
import Torvi

// A circular in-call button with its label under it. Active: filled with the
// accent colour, white symbol, selected.
Column {
    id: action
    required property string iconName
    required property string label
    required property bool active
    // False: the button cannot be pressed.
    property bool available: true
    property color accent: Theme.primary
    // The keys that do the same anywhere in the window, shown in the tip.
    property string keys
    signal triggered

    spacing: 4
    width: 72

    AbstractButton {
        id: button
        objectName: action.objectName + "Button"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56
        height: 56
        checkable: false
        checked: action.active
        enabled: action.available
        // Reached with Tab; a click leaves the focus with the call panel,
        // where the digit keys send tones.
        focusPolicy: Qt.TabFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.name: action.label
        ToolTip.visible: hovered && action.keys !== ""
        ToolTip.text: action.label + " (" + action.keys + ")"
        background: Rectangle {
            radius: width / 2
            color: action.active ? action.accent : Theme.surfaceContainerHighest
            opacity: button.enabled || action.active ? 1 : 0.5
            FocusRing {
                visible: button.visualFocus
                shapeRadius: parent.radius
            }
        }
        contentItem: Icon {
            name: action.iconName
            color: action.active ? "white" : Theme.onSurface
        }
        onClicked: action.triggered()
    }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: action.label
        font.pixelSize: 12
        elide: Text.ElideRight
    }
}
