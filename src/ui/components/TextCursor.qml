import QtQuick
import Torvi

// The text cursor of the window's fields. It blinks as the style's own does
// after each keystroke, move or focus change, and then, as desktops' own
// fields do, stays lit once nothing has happened for a while: a phone left
// open on the dial pad all day does not redraw twice a second.
Rectangle {
    id: cursor

    // How long it blinks after the last change, in milliseconds.
    property int blinkFor: 10000
    readonly property TextInput field: parent as TextInput
    property int togglesLeft: 0

    function restartBlinking() {
        opacity = 1;
        togglesLeft = Math.ceil(blinkFor / blink.interval);
        blink.restart();
    }

    objectName: "textCursor"
    color: Theme.primary
    width: 2
    visible: field !== null && field.activeFocus && !field.readOnly
             && field.selectionStart === field.selectionEnd
    onVisibleChanged: restartBlinking()

    Connections {
        target: cursor.field

        function onCursorPositionChanged() {
            cursor.restartBlinking();
        }

        function onTextChanged() {
            cursor.restartBlinking();
        }
    }

    Timer {
        id: blink

        // Half the platform's flash period; a platform that turns blinking
        // off (0) gets a lit cursor.
        interval: Math.max(Qt.styleHints.cursorFlashTime / 2, 1) // qmllint disable type
        repeat: true
        running: cursor.visible && cursor.togglesLeft > 0 && Qt.styleHints.cursorFlashTime > 0 // qmllint disable type
        onTriggered: {
            cursor.togglesLeft -= 1;
            // The last toggle leaves it lit.
            cursor.opacity = cursor.togglesLeft > 0 && cursor.opacity === 1 ? 0 : 1;
        }
    }
}
