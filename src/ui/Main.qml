import QtQuick
import QtQuick.Controls

// The main window. Start-up sets its options (size, position, always on top)
// and shows it. Its content needs what registerQmlTypes gives QML; without it
// the window stays empty instead of failing to load.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Halvora Torvi"
    width: 460
    height: 780
    minimumWidth: 360
    minimumHeight: 520

    color: content.item ? content.item.background : palette.window
    Behavior on color {
        ColorAnimation {
            duration: 200
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        source: "home/AppShell.qml"
    }
}
