import QtQml
import Torvi

// A misspelt text.
QtObject {
    property string plain: Tr.passwordd
}
