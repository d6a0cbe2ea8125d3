import QtQuick
import Torvi

// The keyboard's mark on a custom control: a ring in the accent colour just
// outside the control's shape. Placed in the control's background, shown
// while the control has the focus from the keyboard (visualFocus).
Rectangle {
    // The corner radius of the shape it surrounds.
    property real shapeRadius: 0

    anchors.fill: parent
    anchors.margins: -3
    radius: shapeRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
}
