import QtQuick
import QtQuick.Controls
import Torvi

// A pill-shaped button with an optional symbol before its text; the text is
// shown as written (no capitals forced on it).
AbstractButton {
    id: button
    property string iconName
    property color fill: Theme.surfaceContainerHighest
    property color ink: Theme.onSurface
    property bool outlined: false

    implicitHeight: 44
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    implicitWidth: Math.max(88, row.implicitWidth + 40)
    background: Rectangle {
        radius: height / 2
        color: button.outlined ? "transparent" : button.fill
        border.width: button.outlined ? 1 : 0
        border.color: Theme.outline
        opacity: button.enabled ? (button.pressed ? 0.85 : 1) : 0.38
        FocusRing {
            visible: button.visualFocus
            shapeRadius: parent.radius
        }
    }
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                visible: button.iconName !== ""
                name: button.iconName
                size: 20
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: button.text
                color: button.ink
                font.pixelSize: 15
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
