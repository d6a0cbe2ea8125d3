import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A call that was already running when the call in focus started to ring.
Rectangle {
    id: banner
    required property string name
    required property string status
    signal hangupRequested

    implicitHeight: 52
    radius: 12
    color: Theme.surfaceContainerHigh

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 10
        Icon {
            name: "phone_in_talk"
            size: 20
            color: Theme.onSurfaceVariant
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                text: banner.name
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: banner.status
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.fillWidth: true
            }
        }
        IconButton {
            objectName: "otherCallHangup"
            iconName: "call_end"
            iconColor: Theme.hangupRed
            tip: Tr.hangup
            onClicked: banner.hangupRequested()
        }
    }
}
