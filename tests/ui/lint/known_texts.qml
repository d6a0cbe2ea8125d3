import QtQml
import Torvi

// Texts as the screens read them: the linter accepts every one.
QtObject {
    property string plain: Tr.password
    property string keyword: Tr.delete
    property string composed: Tr.composed.srtpDescription(2)
    property string pair: Tr.composed.advancedCodecsSubtitle(3, 8)
    property string label: Tr.languageLabel(Tr.languageIndex)
}
