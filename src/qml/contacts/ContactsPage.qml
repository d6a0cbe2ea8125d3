import QtQuick
import QtQuick.Controls
import Torvi.L10n
import Torvi.Ui

// Slot of the contacts page: its title. The phone book comes with the
// contacts screen.
Item {
    objectName: "contactsPage"
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        text: Tr.t("contactsTitle")
        font.pixelSize: 22
        font.weight: Font.Medium
    }
}
