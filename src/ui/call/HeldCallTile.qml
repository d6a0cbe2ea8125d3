import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A connected call out of focus: shown as on hold (or in conference) with its
// duration; tapping it anywhere switches to it.
Rectangle {
    id: tile
    required property int callId
    required property string name
    required property string status
    signal switchRequested
    signal hangupRequested

    objectName: "heldTile_" + callId
    implicitHeight: 56
    radius: 12
    color: Theme.surfaceContainerHigh

    MouseArea {
        anchors.fill: parent
        onClicked: tile.switchRequested()
    }
    // Reached with Tab; Space or Enter does what a click does.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.name
    Accessible.description: tile.status
    Accessible.onPressAction: tile.switchRequested()
    Keys.onSpacePressed: tile.switchRequested()
    Keys.onReturnPressed: tile.switchRequested()
    Keys.onEnterPressed: tile.switchRequested()
    FocusRing {
        visible: parent.activeFocus
        shapeRadius: parent.radius
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        Icon {
            name: "pause"
            size: 22
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                text: tile.name
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "heldStatus"
                text: tile.status
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Button {
            objectName: "heldSwitch"
            flat: true
            text: Tr.switchTo
            font.capitalization: Font.MixedCase
            onClicked: tile.switchRequested()
        }
        IconButton {
            objectName: "heldHangup"
            iconName: "call_end"
            iconColor: Theme.hangupRed
            tip: Tr.hangup
            onClicked: tile.hangupRequested()
        }
    }
}
