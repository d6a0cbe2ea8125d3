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
    // The entry being edited or added, its checks and its answers.
    readonly property ContactEditor form: contacts.editor
    // "save", "delete", or "" for no answer.
    property string answer: ""
    readonly property bool editing: form.editing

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

    function openForm() {
        answer = "";
        nameFieldBox.text = form.name;
        numberFieldBox.text = form.number;
        noteFieldBox.text = form.note;
        open();
    }
    function save() {
        form.name = nameFieldBox.text;
        form.number = numberFieldBox.text;
        form.note = noteFieldBox.text;
        if (!form.check())
            return;
        answer = "save";
        close();
    }

    Connections {
        target: editor.contacts
        function onEditorRequested() {
            editor.openForm();
        }
    }

    onOpened: nameFieldBox.input.forceActiveFocus()
    onClosed: {
        if (answer === "save")
            form.save();
        else if (answer === "delete")
            form.remove();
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
            error: editor.form.nameError
        }
        Field {
            id: numberFieldBox
            objectName: "editorNumber"
            label: Tr.numberFieldRequired
            symbol: "dialpad"
            error: editor.form.numberError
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
            on: editor.form.watch
            onToggled: checked => editor.form.watch = checked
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
