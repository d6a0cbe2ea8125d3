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
    // The texts stack as tall as they are: wrapped labels in a nested layout
    // kept a stale height and pushed the switch below them.
    Column {
        spacing: 2
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        Label {
            objectName: row.objectName + "Title"
            text: row.title
            wrapMode: Text.Wrap
            width: parent.width
        }
        Label {
            objectName: row.objectName + "Subtitle"
            visible: text !== ""
            text: row.subtitle
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.Wrap
            width: parent.width
        }
    }
    Switch {
        id: toggle
        objectName: row.objectName + "Switch"
        checked: row.on
        Accessible.name: row.title
        Accessible.description: row.subtitle
        Component.onCompleted: Shadows.keepDrawable(toggle)
        onToggled: {
            row.toggled(checked);
            checked = Qt.binding(() => row.on);
        }
    }
}
