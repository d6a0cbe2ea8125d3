import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// Draws its child; with two or more lines the child is the button of the line
// menu, enabled while switching is allowed. The menu lists the lines with
// their waiting voice messages and, when the line that places calls has a
// voicemail, offers to listen to it; last come the do-not-disturb switches of
// that line and of all lines.
Item {
    id: switcher
    required property LineSwitcher lines
    // What the menu's button shows.
    property Component child

    implicitWidth: switcher.lines.hasMenu ? button.implicitWidth : plain.implicitWidth
    implicitHeight: switcher.lines.hasMenu ? button.implicitHeight : plain.implicitHeight

    Loader {
        id: plain
        anchors.verticalCenter: parent.verticalCenter
        active: !switcher.lines.hasMenu
        visible: active
        sourceComponent: switcher.child
    }

    AbstractButton {
        id: button
        objectName: switcher.objectName + "Button"
        anchors.verticalCenter: parent.verticalCenter
        visible: switcher.lines.hasMenu
        enabled: switcher.lines.allowed
        padding: 6
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.name: Tr.switchLine
        contentItem: Loader {
            active: switcher.lines.hasMenu
            sourceComponent: switcher.child
            opacity: switcher.lines.allowed ? 1 : 0.6
        }
        background: Rectangle {
            radius: 8
            color: button.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                            Theme.onSurface.b, 0.08) : "transparent"
            FocusRing {
                visible: button.visualFocus
                shapeRadius: parent.radius
            }
        }
        onClicked: menu.open()

        FittedMenu {
            id: menu
            objectName: switcher.objectName + "Menu"
            y: button.height
            // As wide as the longest switch needs, within the window.
            width: Math.min(Math.max(implicitWidth, dndAll.implicitWidth + leftPadding
                                     + rightPadding), switcher.Window.width - 16)

            MenuItem {
                objectName: "switcherHeading"
                enabled: false
                height: 32
                text: switcher.lines.heading
                font.pixelSize: 12
            }
            // The lines go here, between the heading and the voicemail entry.
            MenuSeparator {
                visible: switcher.lines.voicemailEntry.shown
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: "switcherVoicemail"
                visible: switcher.lines.voicemailEntry.shown
                height: visible ? implicitHeight : 0
                enabled: switcher.lines.voicemailEntry.enabled
                text: Tr.callVoicemail
                onTriggered: Service.callVoicemail()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "switcherDoNotDisturb"
                checkable: true
                checked: switcher.lines.lineDoNotDisturb
                text: Tr.doNotDisturb
                // The service's word is what the switch shows.
                onTriggered: {
                    Service.setDoNotDisturb(switcher.lines.activeUid,
                                            !switcher.lines.lineDoNotDisturb);
                    checked = Qt.binding(() => switcher.lines.lineDoNotDisturb);
                }
            }
            MenuItem {
                id: dndAll
                objectName: "switcherDoNotDisturbAll"
                checkable: true
                checked: switcher.lines.allDoNotDisturb
                text: Tr.doNotDisturbAllLines
                onTriggered: {
                    Service.setDoNotDisturb("", !switcher.lines.allDoNotDisturb);
                    checked = Qt.binding(() => switcher.lines.allDoNotDisturb);
                }
            }
        }
        Instantiator {
            model: switcher.lines.entries
            delegate: MenuItem {
                id: entry
                required property string uid
                required property string title
                required property color dot
                required property bool active
                required property bool voicemailShown
                required property string voicemailCount
                required property string voicemailText
                objectName: "switcherEntry_" + uid
                Accessible.description: voicemailText
                height: 48
                contentItem: RowLayout {
                    spacing: 0
                    Rectangle {
                        implicitWidth: 10
                        implicitHeight: 10
                        radius: 5
                        color: entry.dot
                    }
                    Item {
                        implicitWidth: 10
                    }
                    Label {
                        text: entry.title
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    VoicemailMark {
                        objectName: "switcherVoicemailMark"
                        visible: entry.voicemailShown
                        count: entry.voicemailCount
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                    }
                    Icon {
                        name: "check"
                        size: 18
                        visible: entry.active
                    }
                }
                onTriggered: Service.chooseLine(uid)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    HoverHandler {
        id: hover
    }
    // Not over the open menu, whose heading it would cover.
    ToolTip.visible: hover.hovered && !menu.visible && switcher.lines.tooltip !== ""
    ToolTip.text: switcher.lines.tooltip
    ToolTip.delay: 500
}
