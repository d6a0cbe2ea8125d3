import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// Logo, line status and line menu, and the page buttons.
Rectangle {
    id: bar
    required property HomeScreenState home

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
            home: bar.home
            child: Component {
                StatusBadge {
                    home: bar.home // qmllint disable unqualified
                }
            }
            Layout.maximumWidth: 200
        }
        Item {
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "contactsButton"
            iconName: bar.home.currentPage === "contacts" ? "people" : "people_outline"
            selected: bar.home.currentPage === "contacts"
            tip: Tr.t("contactsTitle") // qmllint disable type
            onClicked: bar.home.goTo("contacts")
        }
        HistoryButton {
            objectName: "historyButton"
            missedCount: Service.missedCount
            open: bar.home.historyOpen
            onClicked: bar.home.goTo("history")
        }
        IconButton {
            objectName: "settingsButton"
            iconName: bar.home.currentPage === "settings" ? "close" : "settings"
            tip: bar.home.currentPage === "settings" ? Tr.t("close") : Tr.t("settings") // qmllint disable type
            onClicked: bar.home.goTo("settings")
        }
        Item {
            implicitWidth: 4
        }
    }
}
