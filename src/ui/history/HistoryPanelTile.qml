import QtQuick
import QtQuick.Controls
import Torvi

// One call of the history panel: direction, name and when/how long, and the
// buttons to add the number, call back and delete. A tap elsewhere picks the
// number. Every action passes the row's number, never its remote text.
ItemDelegate {
    id: tile
    required property int index
    required property var entryId
    required property string number
    required property bool incoming
    required property bool missed
    required property string name
    required property string timeText
    required property string durationText
    required property bool canAdd

    signal picked(string number)
    signal callBack(string number)
    signal addToContacts(string number)
    signal remove(var id)

    objectName: "historyRow_" + index
    implicitHeight: Math.max(56, contentItem.implicitHeight + 16)
    padding: 0
    leftPadding: 12
    rightPadding: 4
    onClicked: tile.picked(tile.number)

    // Up and Down go from one of the row's buttons to the same button of the
    // row above or below (its first button, where that one is missing), and
    // stop at either end of the list.
    Keys.onUpPressed: event => {
        event.accepted = tile.focusRow(-1);
    }
    Keys.onDownPressed: event => {
        event.accepted = tile.focusRow(1);
    }
    function focusRow(step: int): bool {
        const view = ListView.view;
        const next = tile.index + step;
        if (!view || next < 0 || next >= view.count)
            return true;
        view.positionViewAtIndex(next, ListView.Contain);
        const other = view.itemAtIndex(next);
        if (!other)
            return true;
        const holder = tile.Window.activeFocusItem;
        const wanted = holder ? holder.objectName : "";
        let first = null;
        let same = null;
        const visit = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (same)
                    return;
                if (child.visible && child.enabled && child.activeFocusOnTab) {
                    if (!first)
                        first = child;
                    if (child.objectName === wanted)
                        same = child;
                }
                visit(child);
            }
        };
        visit(other);
        const target = same || first;
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason);
        return true;
    }

    // The thin divider between rows.
    Rectangle {
        visible: tile.index > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 1
        color: Theme.outlineVariant
    }

    // Placed with anchors rather than layouts: a panel full of rows then
    // needs no extra layout pass before its first frame.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: Math.max(40, texts.implicitHeight)
        Icon {
            id: direction
            objectName: "historyDirection"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: tile.missed ? "call_missed" : (tile.incoming ? "call_received" : "call_made")
            size: 16
            color: tile.missed ? Theme.hangupRed : (tile.incoming ? Theme.callGreen : "#1E88E5")
        }
        // The name, and below it when and how long; that line breaks after
        // the time when both do not fit side by side.
        Column {
            id: texts
            anchors.left: direction.right
            anchors.leftMargin: 8
            anchors.right: buttons.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Label {
                objectName: "historyName"
                width: parent.width
                text: tile.name
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: tile.missed ? Font.DemiBold : Font.Normal
            }
            Flow {
                objectName: "historyDetail"
                // The whole line as one text.
                readonly property string text: tile.timeText + "  ·  " + tile.durationText
                width: parent.width
                Label {
                    objectName: "historyTime"
                    text: tile.timeText + "  ·  "
                    font.pixelSize: 11
                    color: Theme.onSurfaceVariant
                }
                Label {
                    objectName: "historyDuration"
                    text: tile.durationText
                    font.pixelSize: 11
                    color: Theme.onSurfaceVariant
                }
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            IconButton {
                objectName: "historyAdd"
                visible: tile.canAdd
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 32
                implicitHeight: 32
                iconName: "person_add"
                iconSize: 18
                tip: Tr.addToContacts
                onClicked: tile.addToContacts(tile.number)
            }
            IconButton {
                objectName: "historyCallBack"
                enabled: Service.registered
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 36
                implicitHeight: 36
                iconName: "phone"
                iconSize: 20
                iconColor: Theme.callGreen
                tip: Tr.callBack
                onClicked: tile.callBack(tile.number)
            }
            IconButton {
                objectName: "historyDelete"
                enabled: tile.entryId !== undefined && tile.entryId !== null
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 32
                implicitHeight: 32
                iconName: "close"
                iconSize: 16
                tip: Tr.deleteRecord
                onClicked: tile.remove(tile.entryId)
            }
        }
    }
}
