import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Torvi

// The main window. Start-up hands the service and the language to QML (see
// provideQmlSingletons), sets the window's options (size, position, always on
// top) and shows it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Halvora Torvi"
    width: 460
    height: 780
    minimumWidth: 360
    minimumHeight: 520

    // The colour scheme of every control, popups and sheets included: they
    // sit in the window's overlay, outside the content's item tree.
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.surface
    Material.foreground: Theme.onSurface

    color: content.background
    Behavior on color {
        ColorAnimation {
            duration: 200
        }
    }

    AppShell {
        id: content
        anchors.fill: parent
    }
}
