import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// The last block of the settings page: the program's name and versions, the
// card with the promotional link, and the maker line under it.
ColumnLayout {
    id: about
    required property SettingsState settings
    // The title bar's logo; a phone symbol stands in when it cannot be loaded.
    property url logoUrl

    objectName: "aboutSection"
    spacing: 10

    SettingsSection {
        title: Tr.about
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Item {
            implicitWidth: 40
            implicitHeight: 40
            Image {
                id: logo
                objectName: "aboutLogo"
                anchors.fill: parent
                source: about.logoUrl
                sourceSize: Qt.size(80, 80) // qmllint disable type
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: status === Image.Ready
            }
            Icon {
                objectName: "aboutPhoneSymbol"
                anchors.fill: parent
                visible: logo.status !== Image.Ready
                name: "phone"
                size: 40
                color: Theme.primary
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: "Halvora Torvi"
                font.bold: true
            }
            Label {
                objectName: "aboutVersionLine"
                text: about.settings.aboutLine
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
    Rectangle {
        objectName: "promoCard"
        radius: 12
        color: Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g,
                       Theme.primaryContainer.b, 0.4)
        implicitHeight: card.implicitHeight + 24
        Layout.fillWidth: true
        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                // Its own box, at the top of the row: in the layout's
                // default box the symbol hung below the title into the text
                // under it.
                Icon {
                    name: "headset_mic"
                    color: Theme.primary
                    Layout.preferredWidth: size
                    Layout.preferredHeight: size
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    objectName: "promoTitle"
                    text: Tr.funnelTitle
                    font.bold: true
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "promoBody"
                text: Tr.funnelBody
                wrapMode: Text.Wrap
                font.pixelSize: 13
                Layout.fillWidth: true
            }
            PillButton {
                objectName: "promoButton"
                iconName: "open_in_new"
                text: about.settings.promoHost
                fill: Theme.primaryContainer
                ink: Theme.onPrimaryContainer
                implicitHeight: 40
                Layout.alignment: Qt.AlignLeft
                onClicked: about.settings.openPromo()
            }
        }
    }
    // The window's keys, as the call panel's tips name them.
    Label {
        objectName: "shortcutsHeading"
        text: Tr.keyboardShortcuts
        font.bold: true
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "shortcutsList"
        spacing: 2
        Layout.fillWidth: true
        Repeater {
            model: [
                [Tr.keyEscape + ", " + Tr.keyCtrl + "+E", Tr.hangup],
                [Tr.keyEnter, Tr.answer],
                [Tr.keyCtrl + "+H", Tr.hold],
                [Tr.keyCtrl + "+M", Tr.mute],
                [Tr.keyCtrl + "+T", Tr.transfer],
                [Tr.keyCtrl + "+L", Tr.goToNumberField],
                ["\u2191 \u2193", Tr.moveWithinList]
            ]
            delegate: Label {
                required property var modelData
                required property int index
                objectName: "shortcut_" + index
                text: modelData[0] + " \u2014 " + modelData[1]
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    // The maker line: the same address as the card's button, the same text
    // in every language.
    AbstractButton {
        id: makerLine
        objectName: "makerLine"
        text: about.settings.promoHost
        padding: 4
        Layout.alignment: Qt.AlignHCenter
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        contentItem: Label {
            text: makerLine.text
            color: Theme.primary
            font.pixelSize: 12
            font.underline: makerLine.hovered || makerLine.visualFocus
        }
        background: Item {
            FocusRing {
                visible: makerLine.visualFocus
                shapeRadius: 4
            }
        }
        onClicked: about.settings.openPromo()
    }
}
