import QtQuick
import QtQuick.Controls
import Torvi

// Waiting voice messages: a small round count, or a plain dot when the
// server did not give the number.
Rectangle {
    id: mark
    property string count

    implicitWidth: count === "" ? 8 : Math.max(16, number.implicitWidth + 8)
    implicitHeight: count === "" ? 8 : 16
    radius: height / 2
    color: Theme.primary
    Label {
        id: number
        objectName: "voicemailCount"
        anchors.centerIn: parent
        visible: mark.count !== ""
        text: mark.count
        color: Theme.onPrimary
        font.pixelSize: 10
        font.weight: Font.Bold
    }
}
