import QtQuick
import QtQuick.Controls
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
