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
    readonly property bool isNew: form.isNew
    property bool passwordHidden: true
    property bool turnPasswordHidden: true
    // The network section, folded unless the line has a network setting.
    property bool networkOpen: form.networkSet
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
        form.outboundProxy = proxyField.text;
        form.authUser = authUserField.text;
        form.expires = expiresField.text;
        form.stunServer = stunField.text;
        form.turnUser = turnUserField.text;
        form.turnPassword = turnPasswordField.text;
        form.keepalive = keepaliveField.text;
        form.forwardAlways = forwardAlwaysField.text;
        form.forwardBusy = forwardBusyField.text;
        form.forwardNoAnswer = forwardNoAnswerField.text;
        form.forwardNoAnswerSeconds = forwardDelayBox.value;
        if (form.submit())
            editor.close();
        else if (form.networkError)
            editor.networkOpen = true;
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

    FocusFollower {
        view: scroller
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
                onTextChanged: form.fieldsEdited(domainField.text, userField.text)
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
                onTextChanged: form.fieldsEdited(domainField.text, userField.text)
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
                model: form.transportChoices
                textRole: "text"
                valueRole: "value"
                currentIndex: form.transportChoices.currentIndex
                // A stored transport that is not offered keeps its own name.
                displayText: form.transportChoices.shown
                onActivated: index => {
                    form.transport = form.transportChoices.valueAt(index);
                    currentIndex = Qt.binding(() => form.transportChoices.currentIndex);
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
                model: form.srtpChoices
                textRole: "text"
                valueRole: "value"
                currentIndex: form.srtpChoices.currentIndex
                displayText: form.srtpChoices.shown
                onActivated: index => {
                    form.srtp = form.srtpChoices.valueAt(index);
                    currentIndex = Qt.binding(() => form.srtpChoices.currentIndex);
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

            ItemDelegate {
                id: networkHeader
                objectName: "networkHeader"
                Layout.fillWidth: true
                Layout.topMargin: 12
                leftPadding: 0
                rightPadding: 0
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: Tr.networkSettings
                Accessible.checkable: true
                Accessible.checked: editor.networkOpen
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: editor.networkOpen = !editor.networkOpen
                contentItem: RowLayout {
                    spacing: 12
                    Label {
                        text: Tr.networkSettings
                        font.weight: Font.Medium
                        Layout.fillWidth: true
                    }
                    Icon {
                        name: editor.networkOpen ? "expand_less" : "expand_more"
                        color: Theme.onSurfaceVariant
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: networkHeader.hovered ? Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                                           Theme.onSurface.b, 0.08) : "transparent"
                    FocusRing {
                        visible: networkHeader.visualFocus
                        shapeRadius: parent.radius
                    }
                }
            }
            ColumnLayout {
                objectName: "networkSection"
                visible: editor.networkOpen
                spacing: 4
                Layout.fillWidth: true

                Label {
                    text: Tr.outboundProxy
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: proxyField
                    maximumLength: form.outboundProxyLimit
                    objectName: "proxyField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.outboundProxy
                    text: form.outboundProxy
                    placeholderText: Tr.example + ": sip:203.0.113.5;transport=tcp"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "proxyError"
                    visible: form.outboundProxyError !== ""
                    text: form.outboundProxyError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.authUser
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: authUserField
                    maximumLength: form.authUserLimit
                    objectName: "authUserField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.authUser
                    text: form.authUser
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "authUserError"
                    visible: form.authUserError !== ""
                    text: form.authUserError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.registrationInterval
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: expiresField
                    maximumLength: 9
                    objectName: "expiresField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.registrationInterval
                    text: form.expires
                    placeholderText: "3600"
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "expiresError"
                    visible: form.expiresError !== ""
                    text: form.expiresError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.keepaliveInterval
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: keepaliveField
                    maximumLength: 9
                    objectName: "keepaliveField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.keepaliveInterval
                    text: form.keepalive
                    placeholderText: "15"
                    inputMethodHints: Qt.ImhDigitsOnly
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "keepaliveError"
                    visible: form.keepaliveError !== ""
                    text: form.keepaliveError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: Tr.stunServer
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: stunField
                    maximumLength: form.stunServerLimit
                    objectName: "stunField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.stunServer
                    text: form.stunServer
                    placeholderText: Tr.example + ": stun.example.com:3478"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "stunError"
                    visible: form.stunServerError !== ""
                    text: form.stunServerError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                SwitchRow {
                    objectName: "iceRow"
                    title: Tr.useIce
                    on: form.ice
                    onToggled: checked => form.ice = checked
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                SwitchRow {
                    objectName: "turnRow"
                    title: Tr.useTurn
                    on: form.turn
                    onToggled: checked => form.turn = checked
                    Layout.fillWidth: true
                }
                Label {
                    visible: form.turn
                    text: Tr.turnUser
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                }
                TextField {
                    cursorDelegate: TextCursor {}
                    id: turnUserField
                    visible: form.turn
                    maximumLength: form.turnUserLimit
                    objectName: "turnUserField"
                    onAccepted: editor.submit()
                    Accessible.name: Tr.turnUser
                    text: form.turnUser
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "turnUserError"
                    visible: form.turnUserError !== ""
                    text: form.turnUserError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    visible: form.turn
                    text: Tr.turnPassword
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                    Layout.topMargin: 8
                }
                RowLayout {
                    visible: form.turn
                    spacing: 0
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Grouping
                    Accessible.name: Tr.turnPassword
                    HiddenTextAccessible {
                        field: turnPasswordField
                        name: Tr.turnPassword
                    }
                    TextField {
                        cursorDelegate: TextCursor {}
                        id: turnPasswordField
                        maximumLength: form.turnPasswordLimit
                        objectName: "turnPasswordField"
                        onAccepted: editor.submit()
                        Accessible.name: Tr.turnPassword
                        text: form.turnPassword
                        echoMode: editor.turnPasswordHidden ? TextInput.Password : TextInput.Normal
                        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                        Layout.fillWidth: true
                    }
                    IconButton {
                        objectName: "turnEyeButton"
                        iconName: editor.turnPasswordHidden ? "visibility" : "visibility_off"
                        Accessible.name: editor.turnPasswordHidden ? Tr.showPassword : Tr.hidePassword
                        onClicked: editor.turnPasswordHidden = !editor.turnPasswordHidden
                    }
                }
                Label {
                    objectName: "turnPasswordError"
                    visible: form.turnPasswordError !== ""
                    text: form.turnPasswordError
                    color: Theme.error
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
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
