import QtQuick
import QtQuick.Controls
import Torvi

// Opens and closes the history panel; a red count of unseen missed calls,
// none while there are none.
IconButton {
    id: button
    property int missedCount: 0
    property bool open: false

    iconName: open ? "history_toggle_off" : "history"
    selected: open
    tip: Tr.historyTitle

    Rectangle {
        objectName: "missedBadge"
        visible: button.missedCount > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 2
        anchors.topMargin: 2
        height: 16
        width: Math.max(16, count.implicitWidth + 8)
        radius: 8
        color: Theme.error
        Label {
            id: count
            anchors.centerIn: parent
            text: button.missedCount > 99 ? "99+" : button.missedCount
            color: Theme.onError
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }
}
