import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Torvi

// A page over the whole window: a title bar with the back action, its
// actions at the right, and the body. Closing it (back, Escape) destroys it.
Popup {
    id: overlayPage
    property string title
    default property alias body: bodyArea.data
    property alias actions: actionRow.data

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    enter: Transition {}
    exit: Transition {}
    background: Rectangle {
        color: Theme.surface
    }
    onClosed: destroy()

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        // The page is found by its name through its content.
        objectName: overlayPage.objectName
        spacing: 0
        Rectangle {
            color: Theme.surfaceContainer
            Layout.fillWidth: true
            implicitHeight: 56
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 8
                spacing: 4
                IconButton {
                    objectName: "backButton"
                    iconName: "arrow_back"
                    Accessible.name: Tr.back
                    onClicked: overlayPage.close()
                }
                Label {
                    objectName: "pageTitle"
                    text: overlayPage.title
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Row {
                    id: actionRow
                    spacing: 4
                }
            }
        }
        Item {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
