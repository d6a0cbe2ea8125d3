import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A second incoming call waiting while the call in focus runs.
Rectangle {
    id: banner
    required property string label
    signal answerRequested
    signal rejectRequested

    objectName: "waitingBanner"
    implicitHeight: 60
    radius: 12
    color: Theme.primaryContainer

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 8
        Icon {
            name: "ring_volume"
            size: 22
            color: Theme.onPrimaryContainer
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                text: banner.label
                font.weight: Font.Medium
                color: Theme.onPrimaryContainer
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                text: Tr.waitingCall
                font.pixelSize: 12
                color: Theme.onPrimaryContainer
                Layout.fillWidth: true
            }
        }
        RoundButton {
            objectName: "waitingAnswer"
            implicitWidth: 44
            implicitHeight: 44
            padding: 11
            background: Rectangle {
                radius: width / 2
                color: Theme.callGreen
            }
            contentItem: Icon {
                name: "call"
                size: 22
                color: "white"
            }
            ToolTip.visible: hovered
            ToolTip.text: Tr.answerWithHold
            Accessible.name: ToolTip.text
            onClicked: banner.answerRequested()
        }
        RoundButton {
            objectName: "waitingReject"
            implicitWidth: 44
            implicitHeight: 44
            padding: 11
            background: Rectangle {
                radius: width / 2
                color: Theme.hangupRed
            }
            contentItem: Icon {
                name: "call_end"
                size: 22
                color: "white"
            }
            ToolTip.visible: hovered
            ToolTip.text: Tr.reject
            Accessible.name: ToolTip.text
            onClicked: banner.rejectRequested()
        }
    }
}
