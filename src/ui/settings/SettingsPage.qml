import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Torvi

// The settings page: one scrolling column of the error banner, Accounts,
// General, Calls, Audio devices, Recording, Advanced and About. Account
// editing and the codec list open as pages over the window.
Item {
    id: page
    required property HomeScreenState home
    required property Navigation navigation

    objectName: "settingsPage"

    SettingsState {
        id: settingsState
        objectName: "settingsState"
        defaultDir: page.home.defaultRecordingDir
        versionText: page.home.versionText
        onLinkFailed: message => {
            toast.text = message;
            toast.open();
        }
    }

    // Opens the editor for the account with uid, or for a new account.
    function editAccount(uid) {
        const editor = editorPage.createObject(Overlay.overlay, {
            "accountUid": uid
        });
        editor.open(); // qmllint disable type
    }
    function confirmDelete(uid) {
        deleteDialog.uid = uid;
        deleteDialog.body = settingsState.deleteBody(uid);
        deleteDialog.open();
    }
    function pickRecordDir() {
        folderDialog.currentFolder = settingsState.pickerStart();
        folderDialog.open();
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column
            width: scroller.availableWidth
            spacing: 8

            ErrorBanner {
                visible: settingsState.errorText !== ""
                message: settingsState.errorText
                onCloseRequested: Service.clearError()
                Layout.fillWidth: true
            }

            // Accounts
            SettingsSection {
                title: Tr.t("accounts") // qmllint disable type
                Layout.fillWidth: true
                Button {
                    objectName: "addAccountButton"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "+ " + Tr.t("addAccount") // qmllint disable type
                    onClicked: page.editAccount("")
                }
            }
            Label {
                objectName: "noAccountsText"
                visible: settingsState.accountTiles.length === 0
                text: Tr.t("noAccountsYet") // qmllint disable type
                color: Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
            }
            Repeater {
                model: settingsState.accountTiles
                delegate: AccountTile {
                    required property var modelData
                    tile: modelData
                    Layout.fillWidth: true
                    onEditRequested: page.editAccount(tile.uid) // qmllint disable unqualified
                    onLineRequested: settingsState.useLine(tile.uid) // qmllint disable unqualified
                    onDeleteRequested: page.confirmDelete(tile.uid) // qmllint disable unqualified
                }
            }
            SwitchRow {
                objectName: "allLinesRow"
                visible: settingsState.showAllLinesSwitch
                title: Tr.t("allLinesActive") // qmllint disable type
                subtitle: settingsState.allLinesActive ? Tr.t("allLinesOn") : Tr.t("oneLineOn") // qmllint disable type
                on: settingsState.allLinesActive
                onToggled: checked => settingsState.setAllLinesActive(checked)
                Layout.fillWidth: true
            }

            // General
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.t("general") // qmllint disable type
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Label {
                    text: Tr.t("language") // qmllint disable type
                    Layout.fillWidth: true
                }
                ComboBox {
                    id: languageBox
                    objectName: "languageBox"
                    Accessible.name: Tr.t("language") // qmllint disable type
                    implicitWidth: 160
                    model: [0, 1, 2]
                    displayText: Tr.languageLabel(Tr.language)
                    currentIndex: Tr.language
                    delegate: ItemDelegate {
                        required property int modelData
                        width: languageBox.width // qmllint disable unqualified
                        text: Tr.languageLabel(modelData)
                    }
                    onActivated: index => {
                        Tr.language = index;
                        currentIndex = Qt.binding(() => Tr.language);
                    }
                }
            }
            SwitchRow {
                objectName: "alwaysOnTopRow"
                title: Tr.t("alwaysOnTop") // qmllint disable type
                subtitle: Tr.t("alwaysOnTopInfo") // qmllint disable type
                on: page.navigation.alwaysOnTop
                onToggled: checked => page.navigation.setAlwaysOnTop(checked)
                Layout.fillWidth: true
            }

            // Calls
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.t("calls") // qmllint disable type
                Layout.fillWidth: true
            }
            SwitchRow {
                objectName: "autoAnswerRow"
                title: Tr.t("autoAnswer") // qmllint disable type
                subtitle: Tr.t("autoAnswerInfo") // qmllint disable type
                on: settingsState.autoAnswer
                onToggled: checked => settingsState.setAutoAnswer(checked)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "answerDelay"
                visible: settingsState.autoAnswer
                label: Tr.t("answerDelay") // qmllint disable type
                iconName: "timer"
                choice: settingsState.delayChoice
                onChosen: id => settingsState.setAutoAnswerDelay(id)
                Layout.fillWidth: true
            }

            // Audio devices
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.t("audioDevices") // qmllint disable type
                Layout.fillWidth: true
                Button {
                    objectName: "refreshDevicesButton"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: Tr.t("refresh") // qmllint disable type
                    onClicked: settingsState.refreshDevices()
                }
            }
            DeviceDropdown {
                objectName: "microphoneChoice"
                label: Tr.t("microphone") // qmllint disable type
                iconName: "mic"
                choice: settingsState.microphoneChoice
                onChosen: id => settingsState.chooseMicrophone(id)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "speakerChoice"
                label: Tr.t("speaker") // qmllint disable type
                iconName: "volume_up"
                choice: settingsState.speakerChoice
                onChosen: id => settingsState.chooseSpeaker(id)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "ringChoice"
                label: Tr.t("ringDevice") // qmllint disable type
                iconName: "notifications_active"
                choice: settingsState.ringChoice
                onChosen: id => settingsState.chooseRing(id)
                Layout.fillWidth: true
            }
            Label {
                text: Tr.t("ringInfo") // qmllint disable type
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            // Recording
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.t("recordSection") // qmllint disable type
                Layout.fillWidth: true
            }
            SwitchRow {
                objectName: "autoRecordRow"
                title: Tr.t("autoRecord") // qmllint disable type
                subtitle: Tr.t("autoRecordInfo") // qmllint disable type
                on: settingsState.autoRecord
                onToggled: checked => settingsState.setAutoRecord(checked)
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Icon {
                    name: "folder"
                    color: Theme.onSurfaceVariant
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        text: Tr.t("recordFolder") // qmllint disable type
                    }
                    Label {
                        objectName: "recordFolderSubtitle"
                        text: settingsState.recordFolderSubtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                IconButton {
                    objectName: "restoreFolderButton"
                    visible: settingsState.recordDir !== ""
                    iconName: "restore"
                    tip: Tr.t("restoreDefault") // qmllint disable type
                    onClicked: settingsState.setRecordDir("")
                }
                IconButton {
                    objectName: "chooseFolderButton"
                    iconName: "edit"
                    tip: Tr.t("chooseFolder") // qmllint disable type
                    onClicked: page.pickRecordDir()
                }
            }

            // Advanced
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.t("advanced") // qmllint disable type
                Layout.fillWidth: true
            }
            ItemDelegate {
                objectName: "codecsTile"
                Layout.fillWidth: true
                leftPadding: 0
                rightPadding: 0
                onClicked: codecPage.createObject(Overlay.overlay).open() // qmllint disable type
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        name: "graphic_eq"
                        color: Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            text: Tr.t("codecs") // qmllint disable type
                        }
                        Label {
                            objectName: "codecsSubtitle"
                            text: settingsState.codecsSubtitle
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Icon {
                        name: "chevron_right"
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            // About
            MenuSeparator {
                Layout.fillWidth: true
            }
            AboutSection {
                settings: settingsState
                logoUrl: page.home.logoUrl
                Layout.fillWidth: true
                Layout.bottomMargin: 16
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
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
        title: Tr.t("deleteAccountTitle") // qmllint disable type
        contentItem: Label {
            objectName: "deleteDialogBody"
            text: deleteDialog.body
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteCancel"
                flat: true
                text: Tr.t("cancel") // qmllint disable type
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
            }
            Button {
                objectName: "deleteConfirm"
                text: Tr.t("delete") // qmllint disable type
                highlighted: true
                Material.background: Theme.error
                Material.foreground: Theme.onError
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable type
            }
        }
        onAccepted: settingsState.deleteAccount(uid)
    }

    FolderDialog {
        id: folderDialog
        title: Tr.t("pickRecordFolderDialog") // qmllint disable type
        onAccepted: settingsState.chooseRecordFolder(selectedFolder)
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
}
