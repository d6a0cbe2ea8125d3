import QtQuick
import QtQuick.Controls
import Torvi

// The connection of the call as three bars: all three lit when it is good,
// two when fair, one when poor, none while nothing is measured yet. Its whole
// description shows as a tip while the pointer rests on it or the keyboard
// focus is on it (it takes the focus only from the keyboard), and is what a
// screen reader reads.
Item {
    id: mark
    // 0 not measured, 1 good, 2 fair, 3 poor.
    required property int level
    required property string description
    readonly property int lit: level === 1 ? 3 : level === 2 ? 2 : level === 3 ? 1 : 0
    readonly property color tint: level === 3 ? Theme.error
                                              : level === 2 ? Theme.ringingAmber : Theme.callGreen

    objectName: "qualityMark"
    activeFocusOnTab: true
    implicitWidth: 22
    implicitHeight: 21

    FocusRing {
        visible: mark.activeFocus
        shapeRadius: 4
    }
    // Three bars of rising height, lit from the shortest.
    component Bar: Rectangle {
        required property int step
        required property int lit
        required property color tint
        x: 3 + step * 6
        y: 18 - height
        width: 4
        height: 5 + step * 5
        radius: 1
        color: step < lit ? tint : Theme.outlineVariant
    }
    Bar {
        step: 0
        lit: mark.lit
        tint: mark.tint
    }
    Bar {
        step: 1
        lit: mark.lit
        tint: mark.tint
    }
    Bar {
        step: 2
        lit: mark.lit
        tint: mark.tint
    }
    HoverHandler {
        id: hover
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: description
    Accessible.description: description
    Accessible.focusable: true

    // Below the bars, so that the other party's name stays in view.
    ToolTip {
        objectName: "qualityTip"
        y: mark.height + 6
        visible: hover.hovered || mark.activeFocus
        delay: hover.hovered ? 500 : 0
        text: mark.description
    }
}
