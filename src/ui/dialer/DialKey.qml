import QtQuick
import QtQuick.Controls
import Torvi

// One key of the dial pad: a rounded gradient key with a thin border and a
// shadow; pressed, the gradient turns over, the shadow goes and the content
// sinks by 2, over 90 ms. Reached with Tab and pressed with Space or Enter;
// a click leaves the focus in the number field.
AbstractButton {
    id: key
    required property string mainText
    required property string subText
    required property bool compact
    signal tapped

    // 0 up, 1 down; every part of the look follows it.
    property real sink: key.down ? 1 : 0
    Behavior on sink {
        NumberAnimation {
            duration: 90
            easing.type: Easing.OutCubic
        }
    }

    readonly property real radius: compact ? 10 : 14
    readonly property color topColor: Theme.dark ? Theme.surfaceContainerHigh : "white"
    readonly property color bottomColor: Theme.dark ? Theme.surfaceContainerLow
                                                    : Theme.surfaceContainerHighest
    readonly property real shadowAlpha: Theme.dark ? 0.35 : 0.10

    // Named by its digit, the letters under it as its description.
    Accessible.name: mainText
    Accessible.description: subText
    focusPolicy: Qt.TabFocus
    padding: 0
    onClicked: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                       a.a + (b.a - a.a) * t);
    }

    background: Item {
        // The shadow: offset 2 down, its soft edge drawn as two wider, fainter rings.
        Repeater {
            model: 3
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -index
                anchors.topMargin: 2 - index
                anchors.bottomMargin: -2 - index
                radius: key.radius + index // qmllint disable unqualified
                color: Qt.rgba(0, 0, 0, key.shadowAlpha * (index === 0 ? 0.5 : 0.25)) // qmllint disable unqualified
                opacity: 1 - key.sink // qmllint disable unqualified
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: key.radius
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08)
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: key.mix(key.topColor, key.bottomColor, key.sink)
                }
                GradientStop {
                    position: 1
                    color: key.mix(key.bottomColor, key.topColor, key.sink)
                }
            }
        }
        FocusRing {
            visible: key.visualFocus
            shapeRadius: key.radius
        }
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 2 * key.sink
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: key.mainText
                color: Theme.onSurface
                font.pixelSize: key.compact ? 19 : 25
                font.weight: Font.Medium
                lineHeight: 1.1
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !key.compact && key.subText !== ""
                text: key.subText
                color: Theme.onSurfaceVariant
                font.pixelSize: 10
                font.letterSpacing: 1.2
            }
        }
    }
}
