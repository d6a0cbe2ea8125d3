import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// Logo, line status and line menu, and the page buttons.
Rectangle {
    id: bar
    required property HomeScreenState home
    required property Navigation navigation
    required property LineSwitcher lines

    objectName: "titleBar"
    implicitHeight: 44
    color: Theme.surfaceContainer

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            implicitWidth: 8
        }
        Item {
            implicitWidth: logo.status === Image.Ready ? logo.width : fallback.implicitWidth
            implicitHeight: 44
            Image {
                id: logo
                anchors.verticalCenter: parent.verticalCenter
                source: bar.home.logoUrl
                height: 32
                fillMode: Image.PreserveAspectFit
                visible: status === Image.Ready
            }
            Label {
                id: fallback
                anchors.verticalCenter: parent.verticalCenter
                visible: logo.status !== Image.Ready
                text: "Torvi"
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Theme.primary
            }
        }
        Item {
            implicitWidth: 10
        }
        AccountSwitcher {
            objectName: "titleSwitcher"
            lines: bar.lines
            child: Component {
                StatusBadge {
                    lines: bar.lines // qmllint disable unqualified
                }
            }
            Layout.maximumWidth: 200
        }
        Item {
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "contactsButton"
            iconName: bar.navigation.currentPage === Pages.Contacts ? "people" : "people_outline"
            selected: bar.navigation.currentPage === Pages.Contacts
            tip: Tr.contactsTitle
            onClicked: bar.navigation.goTo(Pages.Contacts)
        }
        HistoryButton {
            objectName: "historyButton"
            missedCount: Service.missedCount
            open: bar.navigation.historyOpen
            onClicked: bar.navigation.goTo(Pages.History)
        }
        IconButton {
            objectName: "settingsButton"
            iconName: bar.navigation.currentPage === Pages.Settings ? "close" : "settings"
            tip: bar.navigation.currentPage === Pages.Settings ? Tr.close : Tr.settings
            onClicked: bar.navigation.goTo(Pages.Settings)
        }
        Item {
            implicitWidth: 4
        }
    }
}
