import QtQml
import Torvi

// A misspelt composed text.
QtObject {
    property string composed: Tr.composed.secondz(10)
}
