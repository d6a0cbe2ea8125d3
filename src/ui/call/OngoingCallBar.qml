import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The green strip above other pages while a call exists; tapping it returns
// to the call.
Rectangle {
    id: bar
    required property CallPanelState panel
    signal returnRequested

    objectName: "ongoingBar"
    implicitHeight: 44
    color: Theme.callGreen

    MouseArea {
        anchors.fill: parent
        onClicked: bar.returnRequested()
    }
    // Reached with Tab; Space or Enter does what a click does.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: bar.panel.barText
    Accessible.description: Tr.returnToCall
    Accessible.onPressAction: bar.returnRequested()
    Keys.onSpacePressed: bar.returnRequested()
    Keys.onReturnPressed: bar.returnRequested()
    Keys.onEnterPressed: bar.returnRequested()
    FocusRing {
        visible: parent.activeFocus
        shapeRadius: parent.radius
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10
        Icon {
            name: "phone_in_talk"
            size: 20
            color: "white"
        }
        Label {
            objectName: "ongoingText"
            text: bar.panel.barText
            color: "white"
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Rectangle {
            visible: bar.panel.view.recording
            implicitWidth: 10
            implicitHeight: 10
            radius: 5
            color: "white"
        }
        Label {
            text: Tr.returnToCall
            color: "white"
            font.weight: Font.Bold
        }
    }
}
