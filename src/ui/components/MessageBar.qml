import QtQuick
import QtQuick.Controls
import Torvi

// The window's transient message: shown at the bottom for a few seconds.
Rectangle {
    id: bar
    property alias text: label.text

    function show(message) {
        label.text = message;
        bar.visible = true;
        hide.restart();
    }

    objectName: "messageBar"
    visible: false
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(parent ? parent.width - 32 : 400, label.implicitWidth + 32)
    height: label.implicitHeight + 24
    radius: 8
    color: Theme.dark ? Theme.surfaceContainerHighest : "#323232"

    Label {
        id: label
        objectName: "messageText"
        anchors.fill: parent
        anchors.margins: 12
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: Theme.dark ? Theme.onSurface : "#FFFFFF"
    }
    Timer {
        id: hide
        interval: 4000
        onTriggered: bar.visible = false
    }
}
