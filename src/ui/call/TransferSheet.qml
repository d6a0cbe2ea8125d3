import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// Blind transfer: a sheet from the bottom of the window that hands its text
// to the call panel, or nothing when cancelled. Under the field, the phone
// book's entries and the history's numbers that match the text typed so far;
// picking one (a click, or Down, then Enter) puts its number in the field.
Drawer {
    id: sheet
    required property CallPanelState panel
    // Set once the sheet gave its result; closing without one gives none.
    property bool answered: false

    objectName: "transferSheet"
    // A popup does not follow the window's scheme by itself: without this
    // its title and the field's hint are dark on the dark sheet.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.foreground: Theme.onSurface
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    height: content.implicitHeight + 40
    interactive: opened

    // A row picked: its number in the field, and the keys back there.
    function pick(row) {
        if (!row)
            return;
        target.text = row.number;
        target.forceActiveFocus();
    }

    function finish(text) {
        answered = true;
        panel.finishTransfer(text, false);
        close();
    }

    onAboutToShow: {
        answered = false;
        target.text = "";
        choices.reload();
    }
    onOpened: target.forceActiveFocus()
    onClosed: {
        if (!answered)
            panel.finishTransfer("", true);
        target.text = "";
    }

    // The same dimming in both schemes (the dark scheme's own is light).
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    background: Rectangle {
        color: Theme.surfaceContainerLow
        radius: 16
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            text: Tr.transferCallTitle
            font.pixelSize: 20
            font.weight: Font.Medium
        }
        Label {
            text: Tr.transferInfo
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Icon {
                name: "phone_forwarded"
                color: Theme.onSurfaceVariant
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: Tr.targetNumber
                    font.pixelSize: 12
                    color: Theme.primary
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: target
                    objectName: "transferField"
                    placeholderText: Tr.example + ": 1002"
                    Accessible.name: Tr.targetNumber
                    Layout.fillWidth: true
                    onAccepted: sheet.finish(text)
                    Keys.onDownPressed: {
                        if (choiceList.count > 0) {
                            choiceList.currentIndex = 0;
                            choiceList.forceActiveFocus();
                        }
                    }
                }
            }
        }
        TransferChoiceModel {
            id: choices
            typed: target.text
        }
        ListView {
            id: choiceList
            objectName: "transferChoices"
            visible: count > 0
            model: choices
            clip: true
            activeFocusOnTab: true
            keyNavigationWraps: false
            highlightMoveDuration: 0
            implicitHeight: Math.min(count, 4) * 48
            Layout.fillWidth: true
            Accessible.role: Accessible.List
            Accessible.name: Tr.transferCallTitle
            Keys.onUpPressed: event => {
                if (currentIndex <= 0)
                    target.forceActiveFocus();
                else
                    decrementCurrentIndex();
            }
            Keys.onReturnPressed: sheet.pick(currentItem)
            Keys.onEnterPressed: sheet.pick(currentItem)
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property string number
                required property bool fromContacts
                objectName: "transferChoice_" + index
                width: ListView.view.width
                height: 48
                highlighted: ListView.isCurrentItem && ListView.view.activeFocus
                focusPolicy: Qt.NoFocus
                Accessible.name: name
                Accessible.description: number
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        name: row.fromContacts ? "person" : "history"
                        size: 20
                        color: Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label {
                            objectName: "choiceName"
                            text: row.name
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "choiceNumber"
                            visible: row.number !== row.name
                            text: row.number
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
                onClicked: sheet.pick(row) // qmllint disable unqualified
            }
        }
        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            PillButton {
                objectName: "transferCancel"
                text: Tr.cancel
                outlined: true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: sheet.close()
            }
            PillButton {
                objectName: "transferSubmit"
                text: Tr.transfer
                iconName: "check"
                fill: Theme.primary
                ink: Theme.onPrimary
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: sheet.finish(target.text)
            }
        }
    }
}
