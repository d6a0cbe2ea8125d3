import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The window's one screen: title bar, the page, the ongoing-call bar and the
// history panel, wide (from 600) or narrow.
Item {
    id: root
    required property Window appWindow

    // Escape closes the history panel, or leaves the settings or contacts
    // page; sheets, dialogs, menus and overlay pages close themselves on it
    // first. With nothing left to close it hangs up the call in focus.
    Keys.onEscapePressed: event => {
        event.accepted = nav.goBack() || root.hangUpInFocus();
    }

    // The call's keys, wherever the window has the keyboard (a page, the
    // history panel). A key that a focused text field takes for its own
    // editing stays with the field; Enter answers from the call panel only.
    function hangUpInFocus() {
        if (!callState.view.present)
            return false;
        Service.hangup(callState.view.focusId);
        return true;
    }
    Shortcut {
        objectName: "hangUpShortcut"
        sequence: "Ctrl+E"
        enabled: callState.view.present
        onActivated: root.hangUpInFocus()
    }
    Shortcut {
        objectName: "holdShortcut"
        sequence: "Ctrl+H"
        enabled: callState.view.connected
        onActivated: Service.toggleHold()
    }
    Shortcut {
        objectName: "muteShortcut"
        sequence: "Ctrl+M"
        enabled: callState.view.connected
        onActivated: Service.toggleMute()
    }
    Shortcut {
        objectName: "transferShortcut"
        sequence: "Ctrl+T"
        enabled: callState.view.connected && !callState.view.transferring
        onActivated: transferSheet.open()
    }
    // The number field: on the dialer page, which takes the keyboard as soon
    // as nothing else holds it.
    Shortcut {
        objectName: "numberFieldShortcut"
        sequence: "Ctrl+L"
        onActivated: {
            if (nav.currentPage !== Pages.Dialer)
                nav.goTo(nav.currentPage);
            root.appWindow.contentItem.forceActiveFocus();
        }
    }

    HomeScreenState {
        id: screenState
        objectName: "homeState"
    }
    Navigation {
        id: nav
        objectName: "navigation"
        window: root.appWindow
    }
    DialerState {
        id: dial
        objectName: "dialer"
        navigation: nav
    }
    LineSwitcher {
        id: lineSwitcher
        objectName: "lineSwitcherState"
    }
    CallPanelState {
        id: callState
        objectName: "callPanelState"
    }
    ContactsController {
        id: phoneBook
        objectName: "contactsController"
    }
    SettingsState {
        id: settingsState
        objectName: "settingsState"
        defaultDir: screenState.defaultRecordingDir
        versionText: screenState.versionText
        onLinkFailed: message => windowDialogs.showToast(message)
    }
    WindowDialogs {
        id: windowDialogs
        settings: settingsState
        contacts: phoneBook
    }

    TitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        home: screenState
        navigation: nav
        lines: lineSwitcher
    }

    Item {
        id: body
        objectName: "body"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom

        readonly property bool wide: nav.wide(width)
        readonly property bool dialerOverHistory: !wide && nav.historyShown

        // Wide, or narrow with the panel closed: the bar and the framed page,
        // and in the wide form the panel at the right.
        Item {
            id: pageColumn
            visible: !body.dialerOverHistory
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: body.wide && nav.historyShown ? history.left : parent.right

            OngoingCallBar {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                visible: nav.showOngoingBar
                height: visible ? implicitHeight : 0
                panel: callState
                onReturnRequested: nav.returnToCall()
            }

            Loader {
                id: page
                objectName: "pageLoader"
                active: !body.dialerOverHistory
                anchors.top: bar.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 8
                anchors.bottomMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 16, 440)
                sourceComponent: nav.currentPage === Pages.Settings ? settingsPage
                               : nav.currentPage === Pages.Contacts ? contactsPage
                               : nav.showCallPanel ? callPanel : dialerPage
            }
        }

        // Narrow with the panel open: always the dialer, above the panel.
        // The panel keeps room for its heading, search and a few rows in a
        // short window; the dialer scales to the rest.
        readonly property real narrowDialerHeight: Math.min(380, Math.max(200, height - 260))
        Loader {
            id: narrow
            anchors.fill: parent
            active: body.dialerOverHistory
            sourceComponent: Item {
                Loader {
                    id: narrowDialer
                    height: body.narrowDialerHeight // qmllint disable unqualified
                    anchors.top: parent.top
                    anchors.topMargin: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 16, 440)
                    sourceComponent: dialerPage // qmllint disable unqualified
                }
                Rectangle {
                    anchors.top: narrowDialer.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: 1
                    color: Theme.outlineVariant
                }
            }
        }

        // The history panel, beside the page when wide, under the dialer when
        // narrow. It is made once, hidden, a moment after the window first
        // shows (in steps between frames), and from then on only shown and
        // hidden, so that opening it builds nothing; it clears its search
        // whenever it is hidden, so each opening starts with an empty one.
        // Opened before it was made, it is made at once, and kept as well.
        Loader {
            id: history
            property bool prepared: false
            active: prepared || nav.historyOpen
            asynchronous: !nav.historyOpen
            visible: nav.historyShown && status === Loader.Ready
            // Hidden, it keeps the wide form's size, which a window widened
            // for it opens it in: opening then lays out no row again.
            readonly property bool beside: body.wide || !nav.historyShown
            x: beside ? body.width - width : 0
            y: beside ? 0 : 8 + body.narrowDialerHeight + 1
            width: beside ? 280 : body.width
            height: body.height - y
            onLoaded: prepared = true
            sourceComponent: HistoryPanel {
                navigation: nav // qmllint disable unqualified
                dialer: dial // qmllint disable unqualified
                contacts: phoneBook // qmllint disable unqualified
            }
            Timer {
                interval: 1000
                running: true
                onTriggered: history.prepared = true
            }
        }
    }

    Component {
        id: dialerPage
        DialerPage {
            dialer: dial // qmllint disable unqualified
            lines: lineSwitcher // qmllint disable unqualified
        }
    }
    Component {
        id: callPanel
        CallPanel {
            st: callState // qmllint disable unqualified
            dialer: dial // qmllint disable unqualified
            onTransferRequested: transferSheet.open() // qmllint disable unqualified
            onAddCallRequested: nav.addCall() // qmllint disable unqualified
        }
    }
    Component {
        id: contactsPage
        ContactsPage {
            dialer: dial // qmllint disable unqualified
            contacts: phoneBook // qmllint disable unqualified
            dialogs: windowDialogs // qmllint disable unqualified
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            home: screenState // qmllint disable unqualified
            navigation: nav // qmllint disable unqualified
            settings: settingsState // qmllint disable unqualified
            dialogs: windowDialogs // qmllint disable unqualified
        }
    }

    TransferSheet {
        id: transferSheet
        panel: callState
    }

    // The contact editor, for the contacts page and the history panel alike.
    ContactEditorDialog {
        contacts: phoneBook
    }
    MessageBar {
        id: messageBar
    }
    Connections {
        target: phoneBook
        function onMessage(text) {
            messageBar.show(text);
        }
    }
    Connections {
        target: Service
        function onConfirmed(text) {
            messageBar.show(text);
        }
        function onNotice(text) {
            messageBar.show(text);
        }
    }
}
