import QtQuick
import Torvi

// The twelve keys in three columns; every key goes to keyPressed with its
// main text. The compact form is the call panel's.
Grid {
    id: pad
    property bool compact: false
    // The letters under the digits; without them the keys keep their size.
    property bool letters: true
    signal keyPressed(string key)

    readonly property real edge: compact ? 0 : 4
    readonly property real gap: compact ? 6 : 10
    readonly property real keyWidth: (width - 2 * edge - 2 * gap) / 3
    readonly property real keyHeight: keyWidth / (compact ? 2.2 : 1.32)

    objectName: compact ? "compactPad" : "dialpad"
    columns: 3
    rowSpacing: gap
    columnSpacing: gap
    leftPadding: edge
    rightPadding: edge

    Repeater {
        model: [
            { main: "1", sub: "" }, { main: "2", sub: "ABC" }, { main: "3", sub: "DEF" },
            { main: "4", sub: "GHI" }, { main: "5", sub: "JKL" }, { main: "6", sub: "MNO" },
            { main: "7", sub: "PQRS" }, { main: "8", sub: "TUV" }, { main: "9", sub: "WXYZ" },
            { main: "*", sub: "" }, { main: "0", sub: "+" }, { main: "#", sub: "" }
        ]
        DialKey {
            required property var modelData
            mainText: modelData.main
            subText: pad.letters ? modelData.sub : "" // qmllint disable unqualified
            compact: pad.compact // qmllint disable unqualified
            width: pad.keyWidth // qmllint disable unqualified
            height: pad.keyHeight // qmllint disable unqualified
            objectName: (pad.compact ? "compactKey_" : "dialKey_") + modelData.main // qmllint disable unqualified
            onTapped: pad.keyPressed(mainText) // qmllint disable unqualified
        }
    }
}
