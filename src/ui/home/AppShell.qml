import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvi

// The window's content: the colour scheme for every control inside, and the
// home screen.
Item {
    id: shell
    readonly property color background: Theme.surface

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    HomeScreen {
        anchors.fill: parent
        appWindow: shell.Window.window // qmllint disable type
    }
}
