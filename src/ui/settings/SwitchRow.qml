import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// A titled row with a subtitle and a switch. The switch always shows `on`;
// a flip is reported through `toggled` and the owner decides.
RowLayout {
    id: row
    property string title
    property string subtitle
    property bool on: false
    signal toggled(bool checked)

    spacing: 12
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Label {
            text: row.title
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: row.objectName + "Subtitle"
            visible: text !== ""
            text: row.subtitle
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Switch {
        id: toggle
        objectName: row.objectName + "Switch"
        checked: row.on
        Accessible.name: row.title
        Accessible.description: row.subtitle
        onToggled: {
            row.toggled(checked);
            checked = Qt.binding(() => row.on);
        }
    }
}
