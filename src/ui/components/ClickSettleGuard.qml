import QtQuick

// Laid over an area whose controls can move when the calls or messages in it
// change: a press that comes less than half a second after such a change, at
// about the spot of the press before it, is swallowed. It is the second click
// of a quick double click, meant for the control that has just left that spot
// and not for the one that slid into it. Any other press goes through to the
// controls below.
MouseArea {
    id: guard

    // How long after a change a repeated press is taken as meant for the
    // control that was there before.
    property int settleMs: 500
    // How far from the previous press a press still counts as the same spot.
    property real sameSpot: 24

    property real lastPressAt: -1
    property point lastPressPos
    property real changedAt: -1

    // The layout under the guard has just changed.
    function layoutChanged() {
        changedAt = Date.now();
    }

    // A press now at `pos` would be swallowed.
    function swallows(pos) {
        const now = Date.now();
        return changedAt >= 0 && lastPressAt >= 0 && lastPressAt <= changedAt
                && now - changedAt < settleMs
                && Math.abs(pos.x - lastPressPos.x) <= sameSpot
                && Math.abs(pos.y - lastPressPos.y) <= sameSpot;
    }

    acceptedButtons: Qt.AllButtons
    hoverEnabled: false
    onPressed: mouse => {
        const pos = Qt.point(mouse.x, mouse.y);
        mouse.accepted = swallows(pos);
        lastPressAt = Date.now();
        lastPressPos = pos;
    }
}
