import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The call in focus and the calls around it. Laid out 320 wide; where the
// page is too low for everything, the compact dial pad and then the call's
// symbol make way (the digit keys still send tones), so that the texts keep
// their size. What is still too high shrinks a little, and past that scrolls.
Item {
    id: panel
    required property CallPanelState st
    // The compact pad's keys go to the dialer, which sends them as DTMF.
    required property DialerState dialer
    signal transferRequested
    // Add call: the dialer for a second call, this one on hold.
    signal addCallRequested

    objectName: "callPanel"
    clip: true

    // The panel holds the keyboard while it shows: Enter answers a ringing
    // call, and during a connected call the digit keys send tones as the
    // keypad does (also while Tab has put the focus on one of its buttons).
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: event => {
        if (panel.st.view.ringing && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            Service.answer(-1);
            event.accepted = true;
        } else if (panel.st.view.connected && event.text.length === 1
                   && "0123456789*#".indexOf(event.text) >= 0) {
            panel.dialer.press(event.text);
            event.accepted = true;
        }
    }

    // What a screen reader says of the call: an alert whose name changes with
    // the call's phase (an incoming call, connected, being transferred), and
    // not with its running time, which would be spoken every second.
    Item {
        objectName: "callAnnouncement"
        anchors.fill: parent
        Accessible.role: Accessible.AlertMessage
        Accessible.name: panel.st.view.announcement
    }

    // Which parts are shown, and in which order: when it changes, controls
    // move, and a quick second click at the same spot is not taken.
    readonly property string arrangement: (panel.dialer.errorText !== "") + " " + panel.st.view.ringing
                                          + " " + panel.st.view.connected + " " + panel.st.view.waitingId
                                          + " " + heldTiles.count + " " + otherBanners.count
                                          + " " + panel.st.view.conferenceRow + " "
                                          + panel.st.view.mergeShown
    onArrangementChanged: guard.layoutChanged()

    // The height of the content without the pad and the symbol, and whether
    // each fits beside it: the pad goes first, then the symbol. Summed from
    // the other parts, whose height does not depend on either.
    function stackHeight(column, skipped) {
        let height = 0;
        let shown = 0;
        for (let i = 0; i < column.children.length; ++i) {
            const child = column.children[i];
            if (skipped.indexOf(child) >= 0 || !child.visible || child.height <= 0)
                continue;
            height += child.height;
            ++shown;
        }
        return height + Math.max(0, shown - 1) * column.spacing;
    }
    readonly property real padBlock: pad.implicitHeight + actions.spacing
    readonly property real symbolBlock: symbol.implicitHeight + content.spacing
    readonly property real restHeight: stackHeight(content, [symbol, actions])
                                       + (actions.visible ? content.spacing
                                                            + stackHeight(actions, [pad]) : 0)
    // The height above the buttons at the bottom.
    readonly property real room: panel.height - bottomRow.height
    readonly property bool padFits: restHeight + padBlock <= panel.room
    readonly property bool symbolFits: restHeight + symbolBlock
                                       + (panel.st.view.connected && padFits ? padBlock : 0) <= panel.room

    // The least the content shrinks to before it scrolls instead.
    readonly property real leastScale: 0.9

    Flickable {
        id: scroller
        objectName: "callPanelScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: panel.room
        clip: true
        contentWidth: width
        contentHeight: content.height * content.scale
        interactive: contentHeight > height + 0.5
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Column {
            id: content
            width: 320
            spacing: 8
            x: (scroller.width - width) / 2
            transformOrigin: Item.Top
            scale: height > 0 ? Math.min(panel.width / width,
                                         Math.max(panel.leastScale, panel.room / height)) : 1
            // Centred in the height left over after scaling.
            // Centred, with the buttons under it, in the height left over
            // after scaling.
            y: Math.max(0, (panel.room - height * scale) / 2)
            onHeightChanged: guard.layoutChanged()

            // What went wrong with a call action (a transfer, a conference, a
            // recording): the dialer's banner is not in view during a call.
            ErrorBanner {
                objectName: "callErrorBanner"
                visible: panel.dialer.errorText !== ""
                width: content.width
                message: panel.dialer.errorText
                onCloseRequested: Service.clearError()
            }
            Repeater {
                id: otherBanners
                model: panel.st.view.ringing ? panel.st.otherBanners : null
                OtherCallBanner {
                    required property int callId
                    objectName: "otherBanner_" + callId
                    width: content.width // qmllint disable unqualified
                    onHangupRequested: Service.hangup(callId)
                }
            }
            WaitingCallBanner {
                visible: !panel.st.view.ringing && panel.st.view.waitingId >= 0
                         && panel.st.view.waitingId !== panel.st.view.focusId
                width: content.width
                label: panel.st.view.waitingName
                onAnswerRequested: Service.answer(panel.st.view.waitingId)
                onRejectRequested: Service.hangup(panel.st.view.waitingId)
            }
            Repeater {
                id: heldTiles
                model: panel.st.view.ringing ? null : panel.st.heldTiles
                HeldCallTile {
                    width: content.width // qmllint disable unqualified
                    onSwitchRequested: Service.switchToCall(callId)
                    onHangupRequested: Service.hangup(callId)
                }
            }
            Item {
                visible: panel.st.view.gap
                width: 1
                height: 4
            }

            Rectangle {
                id: symbol
                objectName: "callSymbol"
                visible: panel.symbolFits
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: 88
                implicitHeight: 88
                radius: 44
                color: Theme.primaryContainer
                Icon {
                    objectName: "directionSymbol"
                    anchors.centerIn: parent
                    name: panel.st.view.incoming ? "call_received" : "call_made"
                    size: 44
                    color: Theme.onPrimaryContainer
                }
            }
            Label {
                objectName: "callLabel"
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                text: panel.st.view.label
                font.pixelSize: 24
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                objectName: "callLine"
                visible: panel.st.view.lineTitle !== ""
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                text: panel.st.view.lineTitle
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            // The call's phase or running time, and beside it while
            // connected the connection's bars.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Label {
                    objectName: "callStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, content.width
                                    - (quality.visible ? quality.width + parent.spacing : 0))
                    horizontalAlignment: Text.AlignHCenter
                    text: panel.st.view.status
                    font.pixelSize: 16
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
                QualityMark {
                    id: quality
                    anchors.verticalCenter: parent.verticalCenter
                    visible: panel.st.view.qualityText !== ""
                    level: panel.st.view.quality
                    description: panel.st.view.qualityText
                }
            }

            Column {
                id: actions
                visible: panel.st.view.connected
                width: content.width
                spacing: 8

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    CallAction {
                        objectName: "muteAction"
                        keys: Tr.keyCtrl + "+M"
                        iconName: panel.st.view.muted ? "mic_off" : "mic"
                        label: panel.st.view.muted ? Tr.unmute : Tr.mute
                        active: panel.st.view.muted
                        onTriggered: Service.toggleMute()
                    }
                    CallAction {
                        objectName: "holdAction"
                        keys: Tr.keyCtrl + "+H"
                        iconName: "pause"
                        label: panel.st.view.held ? Tr.resume : Tr.hold
                        active: panel.st.view.held
                        onTriggered: Service.toggleHold()
                    }
                    CallAction {
                        objectName: "recordAction"
                        iconName: panel.st.view.recording ? "stop" : "fiber_manual_record"
                        label: panel.st.view.recording ? Tr.stop : Tr.record
                        active: panel.st.view.recording
                        accent: Theme.hangupRed
                        onTriggered: Service.toggleRecording()
                    }
                    CallAction {
                        objectName: "transferAction"
                        keys: Tr.keyCtrl + "+T"
                        iconName: "phone_forwarded"
                        label: Tr.transfer
                        active: panel.st.view.transferring
                        available: !panel.st.view.transferring
                        onTriggered: panel.transferRequested()
                    }
                }
                Label {
                    objectName: "transferringNote"
                    visible: panel.st.view.transferring
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.transferring
                    color: Theme.primary
                }
                Row {
                    objectName: "recordingNote"
                    visible: panel.st.view.recording
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 5
                        color: Theme.hangupRed
                    }
                    Label {
                        text: Tr.recording
                        color: Theme.hangupRed
                    }
                }
                Column {
                    objectName: "conferenceRow"
                    visible: panel.st.view.conferenceRow
                    width: parent.width
                    spacing: 2
                    // Side by side when both fit, otherwise one above the other,
                    // equally wide.
                    GridLayout {
                        anchors.horizontalCenter: parent.horizontalCenter
                        columns: (mergeButton.visible ? mergeButton.implicitWidth + columnSpacing : 0)
                                 + handOverButton.implicitWidth <= parent.width ? 2 : 1
                        columnSpacing: 8
                        rowSpacing: 8
                        PillButton {
                            id: mergeButton
                            Layout.fillWidth: true
                            objectName: "mergeButton"
                            visible: panel.st.view.mergeShown
                            text: Tr.merge
                            iconName: "call_merge"
                            onClicked: Service.mergeCalls()
                        }
                        PillButton {
                            id: handOverButton
                            Layout.fillWidth: true
                            objectName: "handOverButton"
                            text: Tr.handOver
                            iconName: "swap_calls"
                            onClicked: Service.attendedTransfer(panel.st.view.handOverId)
                        }
                    }
                    Label {
                        objectName: "handOverHint"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: panel.st.view.handOverHint
                        font.pixelSize: 11
                        color: Theme.onSurfaceVariant
                    }
                }
                Dialpad {
                    id: pad
                    visible: panel.padFits
                    compact: true
                    width: parent.width
                    onKeyPressed: key => panel.dialer.press(key)
                }
            }

        }
    }

    // Answer, Add call and Hang up: always in view, right under the rest
    // or, when that scrolls, at the bottom.
    Row {
        id: bottomRow
        objectName: "callButtons"
        x: (panel.width - width) / 2
        y: Math.min(panel.height - height, content.y + content.height * content.scale - scroller.contentY)
        spacing: 16
        topPadding: 8
        PillButton {
            objectName: "answerButton"
            visible: panel.st.view.ringing
            text: Tr.answer
            iconName: "call"
            implicitHeight: 52
            fill: Theme.callGreen
            ink: "white"
            ToolTip.visible: hovered
            ToolTip.text: text + " (" + Tr.keyEnter + ")"
            onClicked: Service.answer(-1)
        }
        CallAction {
            objectName: "addCallAction"
            visible: panel.st.view.connected
            width: 96
            iconName: "add_call"
            label: Tr.addCall
            active: false
            onTriggered: panel.addCallRequested()
        }
        PillButton {
            objectName: "hangupButton"
            text: panel.st.view.ringing ? Tr.reject : Tr.hangup
            iconName: "call_end"
            implicitHeight: 52
            fill: Theme.hangupRed
            ink: "white"
            ToolTip.visible: hovered
            ToolTip.text: text + " (" + Tr.keyEscape + ", " + Tr.keyCtrl + "+E)"
            onClicked: Service.hangup(panel.st.view.focusId)
        }
    }

    ClickSettleGuard {
        id: guard
        anchors.fill: parent
        z: 1
    }
}
