import QtQml
import Torvi

// A text with a %1 that C++ fills in: no property, so that its placeholder
// cannot reach the screen.
QtObject {
    property string raw: Tr.voicemailNew
}
