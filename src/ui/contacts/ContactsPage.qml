import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// The phone book: title with the CSV menu and Add contact, the search field,
// and the entries. A tap on an entry puts its number into the dialer.
Item {
    id: page
    required property DialerState dialer
    required property ContactsController contacts
    // The file pickers live as long as the window: an import or export
    // chosen there goes ahead also when the page went away meanwhile.
    required property WindowDialogs dialogs

    objectName: "contactsPage"

    function importContacts() {
        dialogs.pickImportFile();
    }
    function exportContacts() {
        dialogs.pickExportFolder(contacts.contactsCsv());
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                objectName: "contactsHeading"
                text: Tr.contactsTitle
                font.pixelSize: 22
                font.weight: Font.Medium
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            IconButton {
                id: menuButton
                objectName: "contactsMenuButton"
                iconName: "more_vert"
                Accessible.name: Tr.moreOptions
                onClicked: csvMenu.open()
                FittedMenu {
                    id: csvMenu
                    objectName: "contactsMenu"
                    Material.theme: Theme.dark ? Material.Dark : Material.Light
                    Material.background: Theme.surfaceContainerHigh
                    Material.foreground: Theme.onSurface
                    y: menuButton.height
                    MenuItem {
                        objectName: "contactsImport"
                        height: 48
                        contentItem: Row {
                            spacing: 12
                            leftPadding: 4
                            Icon {
                                name: "upload"
                                size: 20
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                text: Tr.importContacts
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onTriggered: page.importContacts()
                    }
                    MenuItem {
                        objectName: "contactsExport"
                        height: 48
                        contentItem: Row {
                            spacing: 12
                            leftPadding: 4
                            Icon {
                                name: "download"
                                size: 20
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                text: Tr.exportContacts
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        onTriggered: page.exportContacts()
                    }
                }
            }
            PillButton {
                objectName: "contactsAdd"
                iconName: "person_add"
                text: Tr.addContact
                implicitHeight: 40
                fill: "transparent"
                ink: Theme.primary
                onClicked: page.contacts.addContact("")
            }
        }

        TextField {
            cursorDelegate: TextCursor {}
            id: search
            objectName: "contactsSearch"
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            leftPadding: 40
            placeholderText: Tr.searchContacts
            Accessible.name: placeholderText
            onTextChanged: page.contacts.searchContacts(text)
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
                size: 20
                color: Theme.onSurfaceVariant
            }
        }

        // A long import: how far it got.
        ColumnLayout {
            objectName: "contactsImportProgress"
            visible: page.contacts.importProgress >= 0
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: Tr.importingContacts
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            ProgressBar {
                from: 0
                to: 1
                value: Math.max(0, page.contacts.importProgress)
                Material.accent: Theme.primary
                Layout.fillWidth: true
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "contactsEmptyText"
                visible: Contacts.count === 0
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.noContacts
            }

            ListView {
                objectName: "contactsList"
                visible: Contacts.count > 0
                anchors.fill: parent
                clip: true
                model: Contacts
                // Rows are made for the visible part only. A position past
                // either end leaves the view without a single row, and the
                // next move then builds every row between the old and the new
                // place one by one (10,000 for a full book when jumping from
                // past the end to the top). Such positions are pulled back to
                // the nearest end at once, so a long jump only ever builds the
                // rows it lands on; rows that leave the view are kept for reuse.
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                onContentYChanged: {
                    const last = originY + Math.max(0, contentHeight - height);
                    if (contentY > last)
                        contentY = last;
                    else if (contentY < originY)
                        contentY = originY;
                }
                ScrollBar.vertical: ScrollBar {}
                delegate: ContactRow {
                    width: ListView.view.width
                    onPicked: number => page.dialer.pickNumber(number)
                    onCallRequested: number => page.dialer.callContact(number)
                    onEditRequested: contactId => page.contacts.editContact(contactId)
                    onPickUpRequested: number => Service.pickUp(number)
                }
            }
        }
    }
}
