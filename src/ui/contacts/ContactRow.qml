import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// One phone-book entry: letter badge, name, number and note, and the call and
// edit buttons. A tap elsewhere picks the number.
ItemDelegate {
    id: row
    required property int index
    required property var contactId
    required property string name
    required property string number
    required property string note
    required property string badge
    required property string subtitle
    required property bool watched
    required property int lineState
    required property string lineStateText
    required property bool canPickUp

    signal picked(string number)
    signal callRequested(string number)
    signal editRequested(var contactId)
    signal pickUpRequested(string number)

    // A row kept for reuse sits hidden from drawing but keeps its last entry;
    // it gives up its name until it shows an entry again, so it is never
    // taken for the row now showing that entry.
    property bool pooled: false
    ListView.onPooled: pooled = true
    ListView.onReused: pooled = false

    objectName: pooled ? "" : "contactRow_" + index
    implicitHeight: 56
    padding: 0
    leftPadding: 8
    rightPadding: 4
    onClicked: row.picked(row.number)

    // Up and Down go from one of the row's buttons to the same button of the
    // row above or below (its first button, where that one is missing), and
    // stop at either end of the list.
    Keys.onUpPressed: event => {
        event.accepted = row.focusRow(-1);
    }
    Keys.onDownPressed: event => {
        event.accepted = row.focusRow(1);
    }
    function focusRow(step: int): bool {
        const view = ListView.view;
        const next = row.index + step;
        if (!view || next < 0 || next >= view.count)
            return true;
        view.positionViewAtIndex(next, ListView.Contain);
        const other = view.itemAtIndex(next);
        if (!other)
            return true;
        const holder = row.Window.activeFocusItem;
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

    Rectangle {
        visible: row.index > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.outlineVariant
    }

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: Theme.primaryContainer
            Label {
                objectName: "contactBadge"
                anchors.centerIn: parent
                text: row.badge
                color: Theme.onPrimaryContainer
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            // A watched colleague's line: grey while unknown, green idle,
            // amber ringing, red on a call.
            Rectangle {
                objectName: "contactLineState"
                visible: row.watched
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: -2
                anchors.bottomMargin: -2
                width: 14
                height: 14
                radius: 7
                border.width: 2
                border.color: Theme.surface
                color: row.lineState === 1 ? Theme.callGreen
                     : row.lineState === 2 ? Theme.ringingAmber
                     : row.lineState === 3 ? Theme.hangupRed
                     : Theme.outline
                Accessible.role: Accessible.Indicator
                Accessible.name: row.lineStateText
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "contactName"
                Layout.fillWidth: true
                text: row.name
                elide: Text.ElideRight
                font.pixelSize: 15
            }
            Label {
                objectName: "contactSubtitle"
                Layout.fillWidth: true
                text: row.subtitle
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
        IconButton {
            objectName: "contactPickUp"
            visible: row.canPickUp
            iconName: "phone_callback"
            iconColor: Theme.ringingAmber
            tip: Tr.pickUp
            onClicked: row.pickUpRequested(row.number)
        }
        IconButton {
            objectName: "contactCall"
            enabled: Service.registered
            iconName: "phone"
            iconColor: Theme.callGreen
            tip: Tr.call
            onClicked: row.callRequested(row.number)
        }
        IconButton {
            objectName: "contactEdit"
            iconName: "edit"
            iconSize: 20
            tip: Tr.edit
            onClicked: row.editRequested(row.contactId)
        }
    }
}
