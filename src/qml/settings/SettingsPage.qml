import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi
import Torvi.L10n
import Torvi.Ui

// Slot of the settings page: its title and the service's last error. The
// settings themselves come with the settings screen.
Item {
    id: page
    required property HomeScreenState home

    objectName: "settingsPage"
    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8
        Label {
            text: Tr.t("settings")
            font.pixelSize: 22
            font.weight: Font.Medium
            Layout.alignment: Qt.AlignHCenter
        }
        ErrorBanner {
            visible: Service.lastError !== ""
            message: Service.lastError
            onCloseRequested: Service.dismissError()
            Layout.fillWidth: true
        }
    }
}
