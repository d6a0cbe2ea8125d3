import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The title bar's line status: dot, text, the waiting voice messages of the
// line that places calls and, with several lines, an arrow.
RowLayout {
    id: badge
    required property LineSwitcher lines

    objectName: "statusBadge"
    spacing: 0

    Rectangle {
        objectName: "statusDot"
        implicitWidth: 10
        implicitHeight: 10
        radius: 5
        color: badge.lines.badge.color
    }
    Item {
        implicitWidth: 6
    }
    Label {
        objectName: "statusText"
        text: badge.lines.badge.text
        font.pixelSize: 12
        font.weight: Font.Medium
        elide: Text.ElideRight
        Layout.maximumWidth: 130
    }
    Icon {
        objectName: "statusDoNotDisturb"
        visible: badge.lines.badge.doNotDisturb
        name: "do_not_disturb_on"
        size: 16
        color: Theme.error
        Layout.leftMargin: 6
    }
    VoicemailMark {
        objectName: "statusVoicemail"
        visible: badge.lines.badge.voicemail.shown
        count: badge.lines.badge.voicemail.count
        Layout.leftMargin: 6
    }
    Icon {
        objectName: "statusArrow"
        visible: badge.lines.badge.arrow
        name: "arrow_drop_down"
        size: 18
    }
}
