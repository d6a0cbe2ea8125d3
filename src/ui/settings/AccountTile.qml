import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// One account card: status dot, title with the line badge, subtitle, a note
// on a password not stored yet, the waiting voice messages, the voicemail
// button and a menu. Tapping the card edits the account.
Rectangle {
    id: card
    required property accountTile tile
    signal editRequested
    signal lineRequested
    signal deleteRequested
    signal voicemailRequested

    objectName: "accountTile_" + tile.uid
    radius: 12
    color: tile.selected ? Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g,
                                   Theme.primaryContainer.b, 0.35)
                         : Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant
    implicitHeight: row.implicitHeight + 16

    MouseArea {
        anchors.fill: parent
        onClicked: card.editRequested()
    }
    // Reached with Tab; Space or Enter does what a click does.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.tile.title
    Accessible.description: card.tile.note !== "" ? card.tile.subtitle + ". " + card.tile.note
                                                  : card.tile.subtitle
    Accessible.onPressAction: card.editRequested()
    Keys.onSpacePressed: card.editRequested()
    Keys.onReturnPressed: card.editRequested()
    Keys.onEnterPressed: card.editRequested()
    FocusRing {
        visible: parent.activeFocus
        shapeRadius: parent.radius
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 4
        spacing: 12
        Rectangle {
            objectName: "tileDot"
            width: 10
            height: 10
            radius: 5
            color: card.tile.dot
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            // The title, cut when needed, and the badge right after it.
            Item {
                Layout.fillWidth: true
                implicitHeight: title.implicitHeight
                Label {
                    id: title
                    objectName: "tileTitle"
                    width: Math.min(implicitWidth, parent.width - (badge.visible
                                                                   ? badge.implicitWidth + 8 : 0))
                    text: card.tile.title
                    font.bold: card.tile.selected
                    elide: Text.ElideRight
                }
                Label {
                    id: badge
                    objectName: "tileBadge"
                    x: title.width + 8
                    anchors.verticalCenter: title.verticalCenter
                    visible: card.tile.badge !== ""
                    text: card.tile.badge
                    color: Theme.primary
                    font.bold: true
                    font.pixelSize: 11
                }
            }
            Label {
                objectName: "tileSubtitle"
                text: card.tile.subtitle
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                // A failure's reason is read whole: it takes a second line.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            // A password that waits for the keyring to be stored.
            Label {
                objectName: "tileNote"
                visible: card.tile.note !== ""
                text: card.tile.note
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                font.italic: true
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "tileVoicemail"
                visible: card.tile.voicemail !== ""
                text: card.tile.voicemail
                color: Theme.primary
                font.pixelSize: 12
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        IconButton {
            objectName: "tileVoicemailButton"
            visible: card.tile.voicemailButton
            enabled: card.tile.voicemailEnabled
            iconName: "voicemail"
            tip: Tr.callVoicemail
            onClicked: card.voicemailRequested()
        }
        IconButton {
            objectName: "tileMenuButton"
            iconName: "more_vert"
            Accessible.name: Tr.moreOptions
            onClicked: menu.popup()

            FittedMenu {
                id: menu
                objectName: "tileMenu"
                MenuItem {
                    objectName: "tileLineEntry"
                    visible: card.tile.lineEntry !== ""
                    height: visible ? implicitHeight : 0
                    text: card.tile.lineEntry
                    enabled: card.tile.lineEntryEnabled
                    onTriggered: card.lineRequested()
                }
                MenuItem {
                    objectName: "tileEdit"
                    text: Tr.edit
                    onTriggered: card.editRequested()
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "tileDelete"
                    text: Tr.delete
                    onTriggered: card.deleteRequested()
                }
            }
        }
    }
}
