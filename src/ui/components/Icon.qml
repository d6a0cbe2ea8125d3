import QtQuick
import QtQuick.Controls
import Torvi

// A symbol of the Material Icons font, by its ligature name.
Label {
    property string name
    property real size: 24

    text: name
    // The symbol's ligature name is no text to read out; what it stands for
    // is the name of the control that shows it.
    Accessible.ignored: true
    color: Theme.onSurface
    font.family: Theme.iconFont
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
}
