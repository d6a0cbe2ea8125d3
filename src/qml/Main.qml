import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    title: "Halvora Torvi"
    width: 420
    height: 720
}
