import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A dismissible error strip.
Rectangle {
    id: banner
    required property string message
    signal closeRequested

    objectName: "errorBanner"
    radius: 8
    color: Theme.errorContainer
    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        spacing: 10
        Icon {
            name: "error_outline"
            size: 20
            color: Theme.onErrorContainer
        }
        Label {
            objectName: "errorText"
            text: banner.message
            color: Theme.onErrorContainer
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "errorClose"
            iconName: "close"
            Accessible.name: Tr.close
            iconSize: 20
            iconColor: Theme.onErrorContainer
            onClicked: banner.closeRequested()
        }
    }
}
