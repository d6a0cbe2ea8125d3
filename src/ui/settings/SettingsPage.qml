import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// The settings page: one scrolling column of the error banner, Accounts,
// General, Calls, Audio devices, Recording, Advanced and About. Account
// editing and the codec list open as pages over the window.
Item {
    id: page
    required property HomeScreenState home
    required property Navigation navigation
    // The page's backend and the window's dialogs and overlay pages: both
    // live as long as the window, so that a dialog left open outlives a
    // page change underneath it.
    required property SettingsState settings
    required property WindowDialogs dialogs

    objectName: "settingsPage"

    FocusFollower {
        view: scroller
    }

    ScrollView {
        id: scroller
        objectName: "settingsScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: column
            // The scroll bar keeps a lane of its own beside the controls.
            width: scroller.availableWidth - (scroller.ScrollBar.vertical.visible ? scroller.ScrollBar.vertical.width : 0)
            spacing: 8

            ErrorBanner {
                visible: page.settings.errorText !== ""
                message: page.settings.errorText
                onCloseRequested: Service.clearError()
                Layout.fillWidth: true
            }

            // Accounts
            SettingsSection {
                title: Tr.accounts
                Layout.fillWidth: true
                Button {
                    objectName: "addAccountButton"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: "+ " + Tr.addAccount
                    onClicked: page.dialogs.editAccount("")
                }
            }
            Label {
                objectName: "noAccountsText"
                visible: page.settings.accountTiles.length === 0
                text: Tr.noAccountsYet
                color: Theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
            }
            Repeater {
                model: page.settings.accountTiles
                delegate: AccountTile {
                    required property var modelData
                    tile: modelData
                    Layout.fillWidth: true
                    onEditRequested: page.dialogs.editAccount(tile.uid) // qmllint disable unqualified
                    onLineRequested: page.settings.useLine(tile.uid) // qmllint disable unqualified
                    onDeleteRequested: page.dialogs.confirmDelete(tile.uid) // qmllint disable unqualified
                    onVoicemailRequested: Service.callVoicemail(tile.uid) // qmllint disable unqualified
                }
            }
            SwitchRow {
                objectName: "allLinesRow"
                visible: page.settings.showAllLinesSwitch
                title: Tr.allLinesActive
                subtitle: page.settings.allLinesActive ? Tr.allLinesOn : Tr.oneLineOn
                on: page.settings.allLinesActive
                onToggled: checked => page.settings.setAllLinesActive(checked)
                Layout.fillWidth: true
            }

            // General
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.general
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Label {
                    text: Tr.language
                    Layout.fillWidth: true
                }
                ComboBox {
                    id: languageBox
                    objectName: "languageBox"
                    Accessible.name: Tr.language
                    implicitWidth: 160
                    model: [0, 1, 2]
                    displayText: Tr.languageLabel(Tr.languageIndex)
                    currentIndex: Tr.languageIndex
                    delegate: ItemDelegate {
                        required property int modelData
                        width: languageBox.width // qmllint disable unqualified
                        text: Tr.languageLabel(modelData)
                    }
                    Component.onCompleted: Shadows.keepDrawable(languageBox)
                    onActivated: index => {
                        Tr.languageIndex = index;
                        currentIndex = Qt.binding(() => Tr.languageIndex);
                    }
                }
            }
            // Light or dark: the desktop's choice, or one of the two.
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                Label {
                    text: Tr.colorScheme
                    Layout.fillWidth: true
                }
                ComboBox {
                    id: schemeBox
                    objectName: "colorSchemeBox"
                    Accessible.name: Tr.colorScheme
                    implicitWidth: 160
                    readonly property var modes: ["system", "light", "dark"]
                    readonly property var labels: [Tr.colorSchemeSystem, Tr.colorSchemeLight,
                        Tr.colorSchemeDark]
                    model: [0, 1, 2]
                    currentIndex: Math.max(0, modes.indexOf(Theme.mode))
                    displayText: labels[currentIndex]
                    delegate: ItemDelegate {
                        required property int modelData
                        width: schemeBox.width // qmllint disable unqualified
                        text: schemeBox.labels[modelData] // qmllint disable unqualified
                    }
                    Component.onCompleted: Shadows.keepDrawable(schemeBox)
                    onActivated: index => {
                        Theme.chooseMode(modes[index]);
                        currentIndex = Qt.binding(() => Math.max(0, modes.indexOf(Theme.mode)));
                    }
                }
            }
            SwitchRow {
                objectName: "alwaysOnTopRow"
                title: Tr.alwaysOnTop
                subtitle: Tr.alwaysOnTopInfo
                on: page.navigation.alwaysOnTop
                onToggled: checked => page.navigation.setAlwaysOnTop(checked)
                Layout.fillWidth: true
            }

            // Calls
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.calls
                Layout.fillWidth: true
            }
            SwitchRow {
                objectName: "autoAnswerRow"
                title: Tr.autoAnswer
                subtitle: Tr.autoAnswerInfo
                on: page.settings.autoAnswer
                onToggled: checked => page.settings.setAutoAnswer(checked)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "answerDelay"
                visible: page.settings.autoAnswer
                label: Tr.answerDelay
                iconName: "timer"
                choice: page.settings.delayChoice
                onChosen: id => page.settings.setAutoAnswerDelay(id)
                Layout.fillWidth: true
            }
            SwitchRow {
                objectName: "doNotDisturbForwardsRow"
                visible: page.settings.doNotDisturbAnywhere
                title: Tr.doNotDisturbForwards
                on: page.settings.doNotDisturbForwards
                onToggled: checked => page.settings.setDoNotDisturbForwards(checked)
                Layout.fillWidth: true
            }

            // Audio devices
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.audioDevices
                Layout.fillWidth: true
                Button {
                    objectName: "refreshDevicesButton"
                    flat: true
                    font.capitalization: Font.MixedCase
                    text: Tr.refresh
                    onClicked: page.settings.refreshDevices()
                }
            }
            DeviceDropdown {
                objectName: "microphoneChoice"
                label: Tr.microphone
                iconName: "mic"
                choice: page.settings.microphoneChoice
                onChosen: id => page.settings.chooseMicrophone(id)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "speakerChoice"
                label: Tr.speaker
                iconName: "volume_up"
                choice: page.settings.speakerChoice
                onChosen: id => page.settings.chooseSpeaker(id)
                Layout.fillWidth: true
            }
            DeviceDropdown {
                objectName: "ringChoice"
                label: Tr.ringDevice
                iconName: "notifications_active"
                choice: page.settings.ringChoice
                onChosen: id => page.settings.chooseRing(id)
                Layout.fillWidth: true
            }
            Label {
                text: Tr.ringInfo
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
                title: Tr.recordSection
                Layout.fillWidth: true
            }
            SwitchRow {
                objectName: "autoRecordRow"
                title: Tr.autoRecord
                subtitle: Tr.autoRecordInfo
                on: page.settings.autoRecord
                onToggled: checked => page.settings.setAutoRecord(checked)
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
                        text: Tr.recordFolder
                    }
                    Label {
                        objectName: "recordFolderSubtitle"
                        text: page.settings.recordFolderSubtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        // The folder's own name and "(default)" at the end
                        // stay; the start of a long path gives way.
                        elide: Text.ElideLeft
                        Layout.fillWidth: true
                    }
                }
                IconButton {
                    objectName: "restoreFolderButton"
                    visible: page.settings.recordDir !== ""
                    iconName: "restore"
                    tip: Tr.restoreDefault
                    onClicked: page.settings.setRecordDir("")
                }
                IconButton {
                    objectName: "chooseFolderButton"
                    iconName: "edit"
                    tip: Tr.chooseFolder
                    onClicked: page.dialogs.pickRecordDir()
                }
            }

            // Advanced
            MenuSeparator {
                Layout.fillWidth: true
            }
            SettingsSection {
                title: Tr.advanced
                Layout.fillWidth: true
            }
            ItemDelegate {
                objectName: "codecsTile"
                Layout.fillWidth: true
                leftPadding: 0
                rightPadding: 0
                // A row of the page like the others: Tab reaches it.
                focusPolicy: Qt.StrongFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: page.dialogs.openCodecs()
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
                            text: Tr.codecs
                        }
                        Label {
                            objectName: "codecsSubtitle"
                            text: page.settings.codecsSubtitle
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
                settings: page.settings
                logoUrl: page.home.logoUrl
                Layout.fillWidth: true
                Layout.bottomMargin: page.navigation.quitInWindow ? 0 : 16
            }

            // Without a tray, closing the window only minimises it: quitting
            // is offered here instead of in the tray's menu.
            Button {
                objectName: "quitButton"
                visible: page.navigation.quitInWindow
                flat: true
                font.capitalization: Font.MixedCase
                text: Tr.trayQuit
                onClicked: page.navigation.requestQuit()
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 16
            }
        }
    }
}
