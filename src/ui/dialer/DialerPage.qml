import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The dialer: last error, line chip, number field, notice, dial pad and the
// call button.
Item {
    id: page
    required property DialerState dialer
    required property LineSwitcher lines

    objectName: "dialerPage"

    // The number field has the keyboard whenever the dialer shows and
    // nothing else holds it: at start, after a call, after a page or the
    // history panel closed. Typed digits, Backspace and Enter reach the
    // number also while Tab has put the focus on a key or a button here.
    function takeKeyboard() {
        const window = page.Window.window;
        const holder = window ? window.activeFocusItem : null;
        if (!holder || holder === window.contentItem)
            field.forceActiveFocus();
    }
    Component.onCompleted: field.forceActiveFocus()
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            focusCheck.restart();
        }
    }
    // Once the focus change that started it is over.
    Timer {
        id: focusCheck
        interval: 0
        onTriggered: page.takeKeyboard()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Backspace) {
            page.dialer.backspace();
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            page.dialer.submitNumber();
        } else if (event.text.length === 1 && "0123456789*#+".indexOf(event.text) >= 0) {
            page.dialer.press(event.text);
        } else {
            return;
        }
        field.forceActiveFocus();
        event.accepted = true;
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            visible: page.dialer.errorText !== ""
            message: page.dialer.errorText
            onCloseRequested: Service.clearError()
            Layout.fillWidth: true
            Layout.bottomMargin: 8
        }

        AccountSwitcher {
            objectName: "lineSwitcher"
            visible: page.dialer.lineChip.shown
            lines: page.lines
            child: Component {
                LineChip {
                    dialer: page.dialer // qmllint disable unqualified
                }
            }
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            Layout.bottomMargin: 4
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 56
            TextField {
                cursorDelegate: TextCursor {}
                id: field
                objectName: "numberField"
                anchors.fill: parent
                anchors.leftMargin: 44
                anchors.rightMargin: 44
                text: page.dialer.number
                onTextEdited: page.dialer.number = text
                onAccepted: page.dialer.submitNumber()
                placeholderText: Tr.enterNumber
                Accessible.name: placeholderText
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: 24
                background: Item {}
            }
            IconButton {
                objectName: "backspaceButton"
                visible: page.dialer.number !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "backspace"
                Accessible.name: Tr.deleteLastDigit
                iconColor: Theme.onSurfaceVariant
                onClicked: page.dialer.backspace()
            }
        }

        Label {
            objectName: "dialerNotice"
            visible: text !== ""
            text: page.dialer.notice
            color: Theme.error
            font.pixelSize: 12
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Item {
            implicitHeight: 4
        }

        Item {
            id: padArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            // Laid out 300 wide and scaled as a whole to the space left. Where
            // that would leave the keys too small to read (above the history
            // panel in a low window), the letters under the digits go first,
            // then the keys; the number field and the keyboard still type.
            readonly property real fullScale: Math.min(width / 300,
                                                       height / (pad.implicitHeight + 10 + 52))
            Column {
                id: padBlock
                width: 300
                spacing: 10
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                transformOrigin: Item.Top
                scale: pad.visible ? padArea.fullScale
                                   : Math.min(1, padArea.width / width, padArea.height / 52)

                Dialpad {
                    id: pad
                    visible: padArea.fullScale >= 0.5
                    letters: padArea.fullScale >= 0.9
                    width: 300
                    onKeyPressed: key => page.dialer.press(key)
                }
                AbstractButton {
                    id: callButton
                    objectName: "callButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 86
                    height: 52
                    enabled: page.dialer.canCall
                    focusPolicy: Qt.TabFocus
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.name: Tr.call
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.callGreen
                        opacity: callButton.enabled ? (callButton.pressed ? 0.85 : 1) : 0.38
                        FocusRing {
                            visible: callButton.visualFocus
                            shapeRadius: parent.radius
                        }
                    }
                    contentItem: Icon {
                        name: "call"
                        size: 26
                        color: "white"
                    }
                    onClicked: page.dialer.call()
                }
            }
        }
    }
}
