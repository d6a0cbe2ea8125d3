import QtQuick
import QtQuick.Controls
import Torvi

// A symbol of the Material Icons font, by its ligature name.
Label {
    property string name
    property real size: 24

    text: name
    color: Theme.onSurface
    font.family: Theme.iconFont
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
}
