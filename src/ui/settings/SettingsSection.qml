import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A section heading, with the section's buttons at its right.
RowLayout {
    id: heading
    property string title
    default property alias actions: actionRow.data

    spacing: 8
    Label {
        text: heading.title
        color: Theme.primary
        font.pixelSize: 15
        font.weight: Font.DemiBold
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 4
    }
    Row {
        id: actionRow
        spacing: 4
    }
}
