import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The codec list over the window: the service's order, a switch per codec,
// a drag handle per entry and Restore default. The page never moves an
// entry itself: a drop asks the service for the new order and the list
// follows once the service has applied it.
OverlayPage {
    id: codecPage
    readonly property int rowHeight: 56

    objectName: "codecPage"
    title: Tr.advanced

    CodecListModel {
        id: codecList
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(16, (flick.width - 440) / 2)
            y: 8
            width: Math.min(flick.width - 32, 440)
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: Tr.codecs
                    color: Theme.primary
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                Button {
                    id: restoreButton
                    objectName: "restoreCodecsButton"
                    visible: codecList.count > 0
                    flat: true
                    text: Tr.restoreDefault
                    onClicked: codecList.resetCodecs()
                    contentItem: Row {
                        spacing: 6
                        Icon {
                            name: "restore"
                            size: 18
                            color: Theme.primary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: restoreButton.text
                            color: Theme.primary
                            font.weight: Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Label {
                text: Tr.codecsHint
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "codecsEmptyText"
                visible: codecList.count === 0
                text: Tr.codecsEmpty
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 12
            }
            Item {
                objectName: "codecList"
                visible: codecList.count > 0
                Layout.fillWidth: true
                implicitHeight: codecList.count * codecPage.rowHeight

                Repeater {
                    model: codecList
                    delegate: Item {
                        id: slot
                        required property string codecId
                        required property string shortName
                        required property string detail
                        required property bool codecEnabled
                        required property int index
                        objectName: "codecRow_" + codecId
                        width: parent.width
                        height: codecPage.rowHeight // qmllint disable unqualified
                        y: index * codecPage.rowHeight // qmllint disable unqualified
                        z: handle.drag.active ? 2 : 1

                        Rectangle {
                            id: entry
                            width: parent.width
                            height: parent.height - 4
                            radius: 10
                            color: handle.pressed ? Theme.surfaceContainerHighest
                                                  : Theme.surfaceContainerLow
                            border.width: handle.pressed ? 1 : 0
                            border.color: Theme.primary

                            RowLayout {
                                anchors.fill: parent
                                anchors.rightMargin: 8
                                spacing: 8
                                Item {
                                    implicitWidth: 40
                                    Layout.fillHeight: true
                                    Icon {
                                        anchors.centerIn: parent
                                        name: "drag_indicator"
                                        color: Theme.onSurfaceVariant
                                    }
                                    MouseArea {
                                        id: handle
                                        objectName: "codecHandle_" + slot.codecId
                                        anchors.fill: parent
                                        cursorShape: pressed ? Qt.ClosedHandCursor
                                                             : Qt.OpenHandCursor
                                        preventStealing: true
                                        drag.target: entry
                                        drag.axis: Drag.YAxis
                                        drag.threshold: 0
                                        drag.minimumY: -slot.y
                                        drag.maximumY: (codecList.count - 1) // qmllint disable unqualified
                                                       * codecPage.rowHeight - slot.y
                                        onReleased: {
                                            const rows = codecList.count;
                                            const landed = Math.max(0, Math.min(rows - 1,
                                                slot.index + Math.round(entry.y / codecPage.rowHeight)));
                                            entry.y = 0;
                                            if (landed !== slot.index)
                                                codecList.move(slot.index,
                                                               landed > slot.index ? landed + 1
                                                                                   : landed);
                                        }
                                        onCanceled: entry.y = 0
                                    }
                                }
                                ColumnLayout {
                                    spacing: 0
                                    Layout.fillWidth: true
                                    Label {
                                        objectName: "codecTitle"
                                        text: slot.shortName
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                        font.bold: slot.codecEnabled
                                        color: slot.codecEnabled ? Theme.onSurface
                                                                      : Theme.onSurfaceVariant
                                    }
                                    Label {
                                        objectName: "codecDetail"
                                        visible: text !== ""
                                        text: slot.detail
                                        Layout.fillWidth: true
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 12
                                    }
                                }
                                Switch {
                                    id: codecSwitch
                                    objectName: "codecSwitch_" + slot.codecId
                                    checked: slot.codecEnabled
                                    Accessible.name: slot.shortName
                                    Accessible.description: slot.detail
                                    Component.onCompleted: Shadows.keepDrawable(codecSwitch)
                                    onToggled: {
                                        codecList.toggleCodec(slot.codecId, checked); // qmllint disable unqualified
                                        checked = Qt.binding(() => slot.codecEnabled);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
