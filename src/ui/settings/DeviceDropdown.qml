import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// One choice of the settings page: its label and symbol, the entries of
// `choice` and the value chosen through `chosen`.
RowLayout {
    id: dropdown
    property string label
    property string iconName
    required property ChoiceModel choice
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
            Accessible.name: dropdown.label
            Layout.fillWidth: true
            implicitHeight: 40
            model: dropdown.choice
            textRole: "text"
            valueRole: "value"
            currentIndex: dropdown.choice.currentIndex
            displayText: dropdown.choice.shown
            Component.onCompleted: Shadows.keepDrawable(box)
            onActivated: index => {
                dropdown.chosen(dropdown.choice.valueAt(index));
                currentIndex = Qt.binding(() => dropdown.choice.currentIndex);
            }
            delegate: ItemDelegate {
                id: entry
                required property var model
                required property int index
                width: box.width // qmllint disable unqualified
                text: entry.model.text
                highlighted: box.highlightedIndex === index // qmllint disable unqualified
                contentItem: Label {
                    text: entry.model.text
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
