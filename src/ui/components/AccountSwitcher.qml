import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// Draws its child; with two or more lines the child is the button of the line
// menu, enabled while switching is allowed.
Item {
    id: switcher
    required property HomeScreenState home
    // What the menu's button shows.
    property Component child

    implicitWidth: switcher.home.switcherHasMenu ? button.implicitWidth : plain.implicitWidth
    implicitHeight: switcher.home.switcherHasMenu ? button.implicitHeight : plain.implicitHeight

    Loader {
        id: plain
        anchors.verticalCenter: parent.verticalCenter
        active: !switcher.home.switcherHasMenu
        visible: active
        sourceComponent: switcher.child
    }

    AbstractButton {
        id: button
        objectName: switcher.objectName + "Button"
        anchors.verticalCenter: parent.verticalCenter
        visible: switcher.home.switcherHasMenu
        enabled: switcher.home.switcherAllowed
        padding: 6
        contentItem: Loader {
            active: switcher.home.switcherHasMenu
            sourceComponent: switcher.child
            opacity: switcher.home.switcherAllowed ? 1 : 0.6
        }
        background: Rectangle {
            radius: 8
            color: button.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                            Theme.onSurface.b, 0.08) : "transparent"
        }
        onClicked: menu.open()

        Menu {
            id: menu
            objectName: switcher.objectName + "Menu"
            y: button.height

            MenuItem {
                objectName: "switcherHeading"
                enabled: false
                height: 32
                text: switcher.home.switcherHeading
                font.pixelSize: 12
            }
        }
        Instantiator {
            model: switcher.home.switcherEntries
            delegate: MenuItem {
                id: entry
                required property var modelData
                required property int index
                objectName: "switcherEntry_" + modelData.uid
                height: 48
                contentItem: RowLayout {
                    spacing: 0
                    Rectangle {
                        implicitWidth: 10
                        implicitHeight: 10
                        radius: 5
                        color: entry.modelData.dot
                    }
                    Item {
                        implicitWidth: 10
                    }
                    Label {
                        text: entry.modelData.title
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Icon {
                        name: "check"
                        size: 18
                        visible: entry.modelData.active
                    }
                }
                onTriggered: Service.chooseLine(modelData.uid)
            }
            onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    HoverHandler {
        id: hover
    }
    ToolTip.visible: hover.hovered && switcher.home.switcherTooltip !== ""
    ToolTip.text: switcher.home.switcherTooltip
    ToolTip.delay: 500
}
