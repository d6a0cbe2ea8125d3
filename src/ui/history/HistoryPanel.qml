import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// The call-history panel: header with clear and close, the search field, and
// the calls, newest first. Its search text lives in its own list model; the
// window keeps the panel while it is closed, and a closed panel forgets its
// search and goes back to the newest calls.
Rectangle {
    id: panel
    required property Navigation navigation
    required property DialerState dialer
    required property ContactsController contacts

    objectName: "historyPanel"
    color: Theme.surface

    onVisibleChanged: {
        if (!visible) {
            search.text = "";
            list.positionViewAtBeginning();
        }
    }

    function askToClear() {
        const question = clearQuestion.createObject(Overlay.overlay) as Dialog;
        question.accepted.connect(rows.clearHistory);
        question.open();
    }

    HistoryPanelModel {
        id: rows
        objectName: "historyRows"
    }

    // Clearing the whole history cannot be undone: the broom asks first. The
    // question is made when asked, over the window, and goes when answered.
    Component {
        id: clearQuestion
        Dialog {
            id: clearDialog
            objectName: "historyClearDialog"
            Component.onCompleted: Shadows.keepDrawable(clearDialog)
            anchors.centerIn: parent
            Material.theme: Theme.dark ? Material.Dark : Material.Light
            Material.primary: Theme.primary
            Material.accent: Theme.primary
            Material.background: Theme.surfaceContainerHigh
            Material.foreground: Theme.onSurface
            width: Math.min(parent ? parent.width - 48 : 320, 360)
            modal: true
            title: Tr.clearHistoryTitle
            contentItem: Label {
                objectName: "historyClearDialogBody"
                text: Tr.clearHistoryBody
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                // Clear of the dialog's lower edge, which the buttons' own insets
                // alone leave 2 pixels from it.
                bottomPadding: 12
                Button {
                    objectName: "historyClearCancel"
                    flat: true
                    text: Tr.cancel
                    font.capitalization: Font.MixedCase
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole // qmllint disable type
                }
                Button {
                    objectName: "historyClearConfirm"
                    text: Tr.clear
                    font.capitalization: Font.MixedCase
                    Material.background: Theme.error
                    Material.foreground: Theme.onError
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole // qmllint disable type
                }
            }
            onClosed: destroy()
        }
    }

    // The thin line on the left edge.
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.outlineVariant
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 4
            Layout.preferredHeight: 48
            spacing: 8
            Icon {
                name: "history"
                size: 20
                color: Theme.primary
            }
            Label {
                objectName: "historyHeading"
                text: Tr.history
                font.pixelSize: 16
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "historyClear"
                visible: !rows.historyEmpty
                iconName: "cleaning_services"
                iconSize: 20
                tip: Tr.clear
                onClicked: panel.askToClear()
            }
            IconButton {
                objectName: "historyClose"
                iconName: "close"
                iconSize: 20
                tip: Tr.close
                onClicked: panel.navigation.goTo(Pages.History)
            }
        }

        TextField {
            cursorDelegate: TextCursor {}
            id: search
            objectName: "historySearch"
            visible: !rows.historyEmpty || rows.search !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            Layout.preferredHeight: 40
            topPadding: 8
            bottomPadding: 8
            leftPadding: 36
            rightPadding: clearSearch.visible ? 36 : 12
            font.pixelSize: 13
            placeholderText: Tr.searchHistory
            Accessible.name: placeholderText
            onTextChanged: rows.typed(text)
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? Theme.primary : Theme.outline
            }
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 18
                color: Theme.onSurfaceVariant
            }
            IconButton {
                id: clearSearch
                objectName: "historySearchClear"
                visible: search.text !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 32
                implicitHeight: 32
                iconName: "close"
                iconSize: 16
                Accessible.name: Tr.clearSearch
                onClicked: search.text = ""
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.outlineVariant
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "historyEmptyText"
                visible: rows.count === 0
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: rows.search === "" ? Tr.noHistory : "—"
                color: rows.search === "" ? Theme.onSurface : Theme.onSurfaceVariant
            }

            ListView {
                id: list
                objectName: "historyList"
                visible: rows.count > 0
                anchors.fill: parent
                clip: true
                model: rows
                // Rows are made for the visible part only. A position past
                // either end leaves the view without a row, and the next move
                // would then build every row in between one by one: such a
                // position is pulled back to the nearest end at once.
                reuseItems: false
                boundsBehavior: Flickable.StopAtBounds
                onContentYChanged: {
                    const last = originY + Math.max(0, contentHeight - height);
                    if (contentY > last)
                        contentY = last;
                    else if (contentY < originY)
                        contentY = originY;
                }
                ScrollBar.vertical: ScrollBar {}
                delegate: HistoryPanelTile {
                    width: ListView.view.width
                    onPicked: number => panel.dialer.pickNumber(number)
                    onCallBack: number => panel.dialer.callNumber(number)
                    onAddToContacts: number => panel.contacts.addContact(number)
                    onRemove: id => rows.deleteHistoryEntry(id)
                }
            }
        }
    }
}
