import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvi

// The window's dialogs and overlay pages: the account editor and the codec
// list, the delete question, the folder and file pickers (FilePickers, loaded
// at the first pick), and the link failure toast. They belong to the home screen, which lives as long as the
// window, so that a page that opened one can go away underneath it (a call
// arriving, a line registering) without breaking it or dropping its choice.
Item {
    id: dialogs
    required property SettingsState settings
    required property ContactsController contacts

    // Opens the editor for the account with uid, or for a new account.
    function editAccount(uid) {
        const editor = editorPage.createObject(Overlay.overlay, {
            "accountUid": uid
        });
        editor.open(); // qmllint disable type
    }
    function openCodecs() {
        codecPage.createObject(Overlay.overlay).open(); // qmllint disable type
    }
    function confirmDelete(uid) {
        deleteDialog.uid = uid;
        deleteDialog.body = dialogs.settings.deleteBody(uid);
        deleteDialog.open();
    }
    function pickRecordDir() {
        filePickers().pickRecordDir();
    }
    function pickImportFile() {
        filePickers().pickImportFile();
    }
    function pickExportFolder(csv) {
        filePickers().pickExportFolder(csv);
    }
    function filePickers() {
        if (!pickers.item)
            pickers.setSource(Qt.resolvedUrl("FilePickers.qml"), {
                "settings": dialogs.settings,
                "contacts": dialogs.contacts
            });
        return pickers.item;
    }
    function showToast(message) {
        toast.text = message;
        toast.open();
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        Component.onCompleted: Shadows.keepDrawable(deleteDialog)
        property string uid
        property string body
        parent: Overlay.overlay
        anchors.centerIn: parent
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        Material.primary: Theme.primary
        Material.accent: Theme.primary
        Material.background: Theme.surfaceContainerHigh
        Material.foreground: Theme.onSurface
        width: Math.min(parent ? parent.width - 48 : 320, 360)
        modal: true
        title: Tr.deleteAccountTitle
        contentItem: Label {
            objectName: "deleteDialogBody"
            text: deleteDialog.body
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            // Clear of the dialog's lower edge, which the buttons' own insets
            // alone leave 2 pixels from it.
            bottomPadding: 12
            Button {
                objectName: "deleteCancel"
                flat: true
                text: Tr.cancel
                font.capitalization: Font.MixedCase
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            }
            // Written as the other buttons are, in the error colour with its
            // own text colour (a highlighted button would take the style's).
            Button {
                objectName: "deleteConfirm"
                text: Tr.delete
                font.capitalization: Font.MixedCase
                Material.background: Theme.error
                Material.foreground: Theme.onError
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable type
            }
        }
        onAccepted: dialogs.settings.deleteAccount(uid)
    }

    ToolTip {
        id: toast
        objectName: "linkToast"
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 24 : 0
        timeout: 4000
        contentItem: Label {
            objectName: "linkToastText"
            text: toast.text
            color: Theme.surface
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            radius: 6
            color: Theme.onSurface
        }
    }

    Component {
        id: editorPage
        AccountEditorPage {}
    }
    Component {
        id: codecPage
        CodecPage {}
    }

    Loader {
        id: pickers
    }
}
