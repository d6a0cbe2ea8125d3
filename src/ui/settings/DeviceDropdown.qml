import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// One audio-device choice: its label and symbol, the entries of `choice`
// (entries, currentIndex, shown) and the id chosen through `chosen`.
RowLayout {
    id: dropdown
    property string label
    property string iconName
    property var choice: ({})
    signal chosen(int id)

    spacing: 12
    Icon {
        name: dropdown.iconName
        color: Theme.onSurfaceVariant
        Layout.alignment: Qt.AlignVCenter
    }
    ColumnLayout {
        spacing: 0
        Layout.fillWidth: true
        Label {
            text: dropdown.label
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        ComboBox {
            id: box
            objectName: dropdown.objectName + "Box"
            Layout.fillWidth: true
            implicitHeight: 40
            model: dropdown.choice.entries || []
            textRole: "text"
            valueRole: "value"
            currentIndex: dropdown.choice.currentIndex === undefined ? -1
                                                                   : dropdown.choice.currentIndex
            displayText: dropdown.choice.shown || ""
            onActivated: index => {
                dropdown.chosen(model[index].value);
                currentIndex = Qt.binding(() => dropdown.choice.currentIndex === undefined
                                          ? -1 : dropdown.choice.currentIndex);
            }
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: box.width // qmllint disable unqualified
                text: modelData.text
                highlighted: box.highlightedIndex === index // qmllint disable unqualified
                contentItem: Label {
                    text: modelData.text // qmllint disable unqualified
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            contentItem: Label {
                leftPadding: 12
                rightPadding: box.indicator.width + 4
                text: box.displayText
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
