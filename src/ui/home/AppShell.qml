import QtQuick
import QtQuick.Controls
import Torvi

// The window's content: the home screen. The colour scheme is the window's.
Item {
    id: shell
    readonly property color background: Theme.surface

    HomeScreen {
        anchors.fill: parent
        appWindow: shell.Window.window // qmllint disable type
    }
}
