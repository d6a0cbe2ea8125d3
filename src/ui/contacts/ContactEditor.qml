import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// The contact editor: adds, edits or deletes one entry. The fields are checked
// when Save is pressed; the answer is carried out once the dialog has closed.
Dialog {
    id: editor
    required property ContactsController contacts
    // The entry being edited (contactId, name, number, note, watched), or null.
    property var existing: null
    // Whether the contact's line is watched (its state shown on the row).
    property bool watchOn: false
    // "save", "delete", or "" for no answer.
    property string answer: ""
    property string nameError: ""
    property string numberError: ""
    readonly property bool editing: existing !== null && existing !== undefined

    objectName: "contactEditor"
    // A popup does not follow the window's scheme by itself.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.foreground: Theme.onSurface
    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 360, 380)
    padding: 20
    title: editing ? Tr.editContact : Tr.addContact

    function openFor(entry, prefillNumber) {
        existing = entry && entry.name !== undefined ? entry : null;
        answer = "";
        nameError = "";
        numberError = "";
        nameFieldBox.text = editing ? existing.name : "";
        numberFieldBox.text = editing ? existing.number : (prefillNumber || "");
        noteFieldBox.text = editing ? existing.note : "";
        watchOn = editing && existing.watched === true;
        open();
    }
    function save() {
        nameError = contacts.fieldError("name", nameFieldBox.text);
        numberError = contacts.fieldError("number", numberFieldBox.text);
        if (nameError !== "" || numberError !== "")
            return;
        answer = "save";
        close();
    }

    Connections {
        target: editor.contacts
        function onEditorRequested(entry, prefillNumber) {
            editor.openFor(entry, prefillNumber);
        }
    }

    onOpened: nameFieldBox.input.forceActiveFocus()
    onClosed: {
        const id = editing ? existing.contactId : null;
        if (answer === "save")
            contacts.saveContact(id, nameFieldBox.text, numberFieldBox.text, noteFieldBox.text,
                                 watchOn);
        else if (answer === "delete" && id !== null && id !== undefined)
            contacts.removeContact(id);
        answer = "";
        nameFieldBox.text = "";
        numberFieldBox.text = "";
        noteFieldBox.text = "";
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    background: Rectangle {
        radius: 20
        color: Theme.surfaceContainerHigh
    }

    header: Label {
        objectName: "contactEditorTitle"
        text: editor.title
        leftPadding: 24
        topPadding: 20
        rightPadding: 24
        font.pixelSize: 20
        font.weight: Font.Medium
        elide: Text.ElideRight
    }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12

        component Field: ColumnLayout {
            id: field
            property alias text: input.text
            property alias label: caption.text
            property alias input: input
            property string symbol
            property string error
            spacing: 0
            Layout.fillWidth: true
            // The label stays above the field, also once it holds text.
            Label {
                id: caption
                objectName: field.objectName + "Label"
                color: field.error !== "" ? Theme.error
                                          : (input.activeFocus ? Theme.primary
                                                               : Theme.onSurfaceVariant)
                font.pixelSize: 12
                leftPadding: 40
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: input
                objectName: field.objectName + "Input"
                Accessible.name: field.label
                Layout.fillWidth: true
                leftPadding: 40
                onAccepted: editor.save() // qmllint disable unqualified
                Icon {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: field.symbol
                    size: 20
                    color: field.error !== "" ? Theme.error : Theme.onSurfaceVariant
                }
            }
            Label {
                objectName: field.objectName + "Error"
                visible: field.error !== ""
                text: field.error
                color: Theme.error
                font.pixelSize: 12
                leftPadding: 40
            }
        }

        Field {
            id: nameFieldBox
            objectName: "editorName"
            label: Tr.nameFieldRequired
            symbol: "person"
            error: editor.nameError
        }
        Field {
            id: numberFieldBox
            objectName: "editorNumber"
            label: Tr.numberFieldRequired
            symbol: "dialpad"
            error: editor.numberError
        }
        Field {
            id: noteFieldBox
            objectName: "editorNote"
            label: Tr.note
            symbol: "notes"
        }
        SwitchRow {
            objectName: "editorWatch"
            Layout.fillWidth: true
            title: Tr.watchLine
            subtitle: Tr.watchLineInfo
            on: editor.watchOn
            onToggled: checked => editor.watchOn = checked
        }
    }

    // Delete at the left, Cancel and Save at the right; when the three do
    // not fit in one row, Delete goes above the other two.
    footer: Item {
        implicitWidth: buttonGrid.implicitWidth + 40
        implicitHeight: buttonGrid.implicitHeight + 24
        GridLayout {
            id: buttonGrid
            readonly property bool oneRow: !editor.editing
                                           || width >= deleteButton.implicitWidth
                                           + cancelButton.implicitWidth
                                           + saveButton.implicitWidth + 2 * columnSpacing
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.topMargin: 4
            columns: oneRow ? 4 : 2
            columnSpacing: 8
            rowSpacing: 8
            PillButton {
                id: deleteButton
                objectName: "contactDelete"
                visible: editor.editing
                text: Tr.delete
                fill: "transparent"
                ink: Theme.hangupRed
                onClicked: {
                    editor.answer = "delete";
                    editor.close();
                }
            }
            Item {
                Layout.fillWidth: true
            }
            PillButton {
                id: cancelButton
                objectName: "contactCancel"
                text: Tr.cancel
                fill: "transparent"
                ink: Theme.primary
                onClicked: editor.close()
            }
            PillButton {
                id: saveButton
                objectName: "contactSave"
                Layout.alignment: Qt.AlignRight
                text: Tr.save
                fill: Theme.primary
                ink: Theme.onPrimary
                onClicked: editor.save()
            }
        }
    }
}
