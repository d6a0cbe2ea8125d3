import QtQuick
import QtQuick.Dialogs
import Torvi

// The window's file and folder pickers: the recordings' folder, the file of
// an import and the folder of an export. WindowDialogs loads them the first
// time one is asked for, and the dialogs' module with them; until then the
// window goes without it.
Item {
    id: pickers
    required property SettingsState settings
    required property ContactsController contacts
    // The CSV text of an export, taken before the folder is chosen.
    property string pendingCsv

    function pickRecordDir() {
        folderDialog.currentFolder = pickers.settings.pickerStart();
        folderDialog.open();
    }
    // The CSV pickers start in the folder used last, else at home.
    function pickImportFile() {
        importDialog.currentFolder = pickers.contacts.pickerFolder();
        importDialog.open();
    }
    function pickExportFolder(csv) {
        pendingCsv = csv;
        exportDialog.currentFolder = pickers.contacts.pickerFolder();
        exportDialog.open();
    }

    FolderDialog {
        id: folderDialog
        objectName: "recordFolderDialog"
        title: Tr.pickRecordFolderDialog
        onAccepted: pickers.settings.chooseRecordFolder(selectedFolder)
    }
    FileDialog {
        id: importDialog
        objectName: "importDialog"
        title: Tr.importContacts
        fileMode: FileDialog.OpenFile
        nameFilters: ["CSV (*.csv)"]
        onAccepted: pickers.contacts.importContactsFrom(selectedFile)
    }
    FolderDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: Tr.exportContacts
        onAccepted: pickers.contacts.exportContactsTo(selectedFolder, pickers.pendingCsv)
    }
}
