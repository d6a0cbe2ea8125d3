import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi
import Torvi.L10n
import Torvi.Ui

// Slot of the call-history panel: its heading and close button. The list
// itself comes with the history screen.
Rectangle {
    id: panel
    required property HomeScreenState home

    objectName: "historyPanel"
    color: Theme.surfaceContainerLow

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        height: 48
        Label {
            text: Tr.t("historyTitle")
            font.pixelSize: 16
            font.weight: Font.Medium
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "historyClose"
            iconName: "close"
            tip: Tr.t("close")
            onClicked: panel.home.goTo("history")
        }
    }
}
