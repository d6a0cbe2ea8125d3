import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The line in use: SIM symbol in its status colour, title and an arrow.
Rectangle {
    id: chip
    required property DialerState dialer

    objectName: "lineChip"
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    radius: height / 2
    color: Theme.surfaceContainerHighest

    RowLayout {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 24)
        spacing: 0
        Icon {
            name: "sim_card"
            size: 16
            color: chip.dialer.lineChip.color
        }
        Item {
            implicitWidth: 8
        }
        Label {
            objectName: "lineChipTitle"
            text: chip.dialer.lineChip.title
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.maximumWidth: 260
        }
        Icon {
            name: "arrow_drop_down"
            size: 18
        }
    }
}
