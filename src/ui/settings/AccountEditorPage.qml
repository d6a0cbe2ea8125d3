import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvi

// The account editor over the window. It starts from the account's stored
// values (or a fresh account), checks the server and user only on submit,
// and hands the account over for storing only then; the back action leaves
// everything as it was.
OverlayPage {
    id: editor
    // The account to edit, empty for a new one.
    required property string accountUid
    readonly property var srtpTexts: [Tr.srtpDisabled, Tr.srtpOptional, Tr.srtpMandatory]
    readonly property bool isNew: form.isNew
    property bool passwordHidden: true
    // The folded call-forwarding section, open when the line forwards.
    property bool forwardingOpen: form.forwardingSet

    objectName: "accountEditor"
    title: isNew ? Tr.addAccount : Tr.editAccount
    actions: [
        Button {
            objectName: "editorSaveButton"
            flat: true
            font.capitalization: Font.MixedCase
            text: Tr.save
            onClicked: editor.submit()
        }
    ]

    function submit() {
        form.label = labelField.text;
        form.domain = domainField.text;
        form.user = userField.text;
        form.password = passwordField.text;
        form.displayName = displayNameField.text;
        form.voicemailNumber = voicemailField.text;
        form.pickupCode = pickupField.text;
        form.forwardAlways = forwardAlwaysField.text;
        form.forwardBusy = forwardBusyField.text;
        form.forwardNoAnswer = forwardNoAnswerField.text;
        form.forwardNoAnswerSeconds = forwardDelayBox.value;
        if (form.submit())
            editor.close();
        else if (form.forwardingError !== "")
            editor.forwardingOpen = true;
    }

    onOpened: {
        if (isNew)
            domainField.forceActiveFocus();
    }

    AccountEditor {
        id: form
        uid: editor.accountUid
    }

    ScrollView {
        id: scroller
        objectName: "editorScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            x: Math.max(16, (scroller.availableWidth - 440) / 2)
            width: Math.min(scroller.availableWidth - 32, 440)
            spacing: 4

            Item {
                implicitHeight: 8
            }
            Label {
                text: Tr.accountName
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: labelField
                maximumLength: form.labelLimit
                objectName: "labelField"
                onAccepted: editor.submit()
                Accessible.name: Tr.accountName
                text: form.label
                placeholderText: Tr.example + ": " + Tr.sampleLineName
                Layout.fillWidth: true
            }
            Label {
                text: Tr.sipServerRequired
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 8
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: domainField
                maximumLength: form.domainLimit
                objectName: "domainField"
                onAccepted: editor.submit()
                Accessible.name: Tr.sipServerRequired
                text: form.domain
                placeholderText: Tr.example + ": 203.0.113.10:7000"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                Layout.fillWidth: true
            }
            Label {
                objectName: "serverError"
                visible: form.serverError !== ""
                text: form.serverError
                color: Theme.error
                font.pixelSize: 12
            }
            Label {
                text: Tr.usernameFieldRequired
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 8
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: userField
                maximumLength: form.userLimit
                objectName: "userField"
                onAccepted: editor.submit()
                Accessible.name: Tr.usernameFieldRequired
                text: form.user
                placeholderText: Tr.example + ": 1017"
                inputMethodHints: Qt.ImhNoAutoUppercase
                Layout.fillWidth: true
            }
            Label {
                objectName: "userError"
                visible: form.userError !== ""
                text: form.userError
                color: Theme.error
                font.pixelSize: 12
            }
            Label {
                text: Tr.password
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 8
            }
            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                // Qt Quick withholds every text of a field that hides what is
                // typed, its name too: the group around it carries the name.
                Accessible.role: Accessible.Grouping
                Accessible.name: Tr.password
                // The bus reads the field as it shows: masked while hidden.
                HiddenTextAccessible {
                    field: passwordField
                    name: Tr.password
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: passwordField
                    maximumLength: form.passwordLimit
                    objectName: "passwordField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.password
                    text: form.password
                    echoMode: editor.passwordHidden ? TextInput.Password : TextInput.Normal
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    Layout.fillWidth: true
                }
                IconButton {
                    objectName: "eyeButton"
                    iconName: editor.passwordHidden ? "visibility" : "visibility_off"
                    Accessible.name: editor.passwordHidden ? Tr.showPassword : Tr.hidePassword
                    onClicked: editor.passwordHidden = !editor.passwordHidden
                }
            }
            Label {
                text: Tr.displayName
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 8
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: displayNameField
                maximumLength: form.displayNameLimit
                objectName: "displayNameField"
                onAccepted: editor.submit()
                Accessible.name: Tr.displayName
                text: form.displayName
                Layout.fillWidth: true
            }

            Label {
                text: Tr.transportType
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 12
            }
            ComboBox {
                id: transportBox
                objectName: "transportBox"
                Component.onCompleted: Shadows.keepDrawable(transportBox)
                Accessible.name: Tr.transportType
                Layout.fillWidth: true
                model: form.transportTexts
                currentIndex: form.transportIndex
                // A stored transport that is not offered keeps its own name.
                displayText: currentIndex >= 0 ? currentText : form.transportText
                onActivated: index => {
                    form.transport = form.transportValues[index] || "udp";
                    currentIndex = Qt.binding(() => form.transportIndex);
                }
            }

            Label {
                text: Tr.srtp
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                Layout.topMargin: 8
            }
            ComboBox {
                id: srtpBox
                objectName: "srtpBox"
                Component.onCompleted: Shadows.keepDrawable(srtpBox)
                Accessible.name: Tr.srtp
                Layout.fillWidth: true
                model: [0, 1, 2]
                currentIndex: form.srtp
                displayText: editor.srtpTexts[form.srtp] || Tr.srtpDisabled
                delegate: ItemDelegate {
                    required property int modelData
                    width: srtpBox.width // qmllint disable unqualified
                    text: editor.srtpTexts[modelData] // qmllint disable unqualified
                }
                onActivated: index => {
                    form.srtp = index >= 0 ? index : 0;
                    currentIndex = Qt.binding(() => form.srtp);
                }
            }
            Label {
                objectName: "srtpInfo"
                text: Tr.composed.srtpDescription(form.srtp)
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            Label {
                text: Tr.voicemailNumber
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 12
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: voicemailField
                maximumLength: form.voicemailNumberLimit
                objectName: "voicemailField"
                onAccepted: editor.submit()
                Accessible.name: Tr.voicemailNumber
                text: form.voicemailNumber
                inputMethodHints: Qt.ImhNoAutoUppercase
                Layout.fillWidth: true
            }
            Label {
                text: Tr.pickupCode
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
            TextField {
                cursorDelegate: TextCursor {}
                id: pickupField
                maximumLength: form.pickupCodeLimit
                objectName: "pickupField"
                onAccepted: editor.submit()
                Accessible.name: Tr.pickupCode
                text: form.pickupCode
                inputMethodHints: Qt.ImhNoAutoUppercase
                Layout.fillWidth: true
            }

            // Call forwarding, folded until opened.
            AbstractButton {
                id: forwardingHeader
                objectName: "forwardingHeader"
                Accessible.name: Tr.forwarding
                Accessible.role: Accessible.Button
                Layout.fillWidth: true
                Layout.topMargin: 12
                padding: 4
                onClicked: editor.forwardingOpen = !editor.forwardingOpen
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                contentItem: RowLayout {
                    spacing: 4
                    Label {
                        text: Tr.forwarding
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Icon {
                        name: editor.forwardingOpen ? "expand_less" : "expand_more"
                        size: 20
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: forwardingHeader.hovered ? Qt.rgba(Theme.onSurface.r,
                                                              Theme.onSurface.g,
                                                              Theme.onSurface.b, 0.08)
                                                    : "transparent"
                    FocusRing {
                        visible: forwardingHeader.visualFocus
                        shapeRadius: parent.radius
                    }
                }
            }
            ColumnLayout {
                objectName: "forwardingSection"
                visible: editor.forwardingOpen
                spacing: 4
                Layout.fillWidth: true

                Label {
                    text: Tr.forwardTargetHint
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.forwardAlways
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: forwardAlwaysField
                    objectName: "forwardAlwaysField"
                    maximumLength: 330
                    onAccepted: editor.submit()
                    Accessible.name: Tr.forwardAlways
                    text: form.forwardAlways
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.forwardBusy
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: forwardBusyField
                    objectName: "forwardBusyField"
                    maximumLength: 330
                    onAccepted: editor.submit()
                    Accessible.name: Tr.forwardBusy
                    text: form.forwardBusy
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.forwardNoAnswer
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: forwardNoAnswerField
                    objectName: "forwardNoAnswerField"
                    maximumLength: 330
                    onAccepted: editor.submit()
                    Accessible.name: Tr.forwardNoAnswer
                    text: form.forwardNoAnswer
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    Layout.fillWidth: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Label {
                        text: Tr.forwardNoAnswerDelay
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    SpinBox {
                        id: forwardDelayBox
                        objectName: "forwardDelayBox"
                        Accessible.name: Tr.forwardNoAnswerDelay
                        from: 1
                        to: 300
                        editable: true
                        value: form.forwardNoAnswerSeconds
                    }
                }
                SwitchRow {
                    objectName: "intercomSwitch"
                    title: Tr.intercomAnswer
                    subtitle: Tr.intercomAnswerHint
                    on: form.intercomAnswer
                    onToggled: checked => form.intercomAnswer = checked
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                }
                Label {
                    objectName: "forwardingError"
                    visible: form.forwardingError !== ""
                    text: form.forwardingError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            Button {
                id: submitButton
                objectName: "submitButton"
                highlighted: true
                text: editor.isNew ? Tr.addAndConnect : Tr.saveAndConnect
                contentItem: Item {
                    implicitHeight: 40
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            name: "check"
                            size: 20
                            color: Theme.onPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            text: submitButton.text
                            color: Theme.onPrimary
                            font.weight: Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                onClicked: editor.submit()
            }
        }
    }
}
