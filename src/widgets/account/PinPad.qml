import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Four-digit PIN entry: the boxes, the error line and the keypad. Keys react on press; the
// keyboard types digits and Backspace removes one. On the fourth digit the pad calls
// `submit(pin, answer)`; the owner calls answer("") to move on, or answer(text) to show the error,
// shake and clear the entry. While an entry is evaluated the pad ignores further keys.
FocusScope {
    id: pad
    property string title
    property string subtitle
    property var submit: null
    property string footerText
    signal footerClicked()

    property string digits: ""
    property string error: ""
    property bool busy: false
    property string flashedKey: ""
    readonly property bool shaking: shake.running

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.EditableText
    Accessible.name: title + ", đã nhập " + digits.length + " trên 4 số"
    Accessible.description: error

    // The pad takes the keyboard after its first frame.
    Component.onCompleted: Qt.callLater(function() { if (pad.visible) pad.forceActiveFocus() })

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Backspace) {
            pad.removeDigit()
            event.accepted = true
        } else if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
            pad.addDigit(event.text)
            event.accepted = true
        }
    }

    function flash(key) {
        flashedKey = key
        flashTimer.restart()
    }
    function addDigit(d) {
        if (busy || digits.length >= 4) return
        flash(d)
        digits += d
        error = ""
        if (digits.length === 4) {
            busy = true
            submitDelay.start()
        }
    }
    function removeDigit() {
        if (busy || digits.length === 0) return
        flash("<")
        digits = digits.slice(0, -1)
    }
    function _submitNow() {
        if (!submit) { busy = false; return }
        const entered = digits
        submit(entered, function(errorText) {
            if (!pad) return
            if (!errorText) { busy = false; return }
            error = String(errorText)
            shake.restart()
        })
    }

    Timer { id: flashTimer; interval: 120; onTriggered: pad.flashedKey = "" }
    Timer { id: submitDelay; interval: 150; onTriggered: pad._submitNow() }
    // Three swings that die out; then the entry is cleared for the next try.
    NumberAnimation {
        id: shake
        target: shakeState
        property: "t"
        from: 0
        to: 1
        duration: 400
        onFinished: {
            shakeState.t = 0
            pad.digits = ""
            pad.busy = false
        }
    }
    QtObject { id: shakeState; property real t: 0 }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 0

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: pad.title
            font.pointSize: 18 * 0.75
            font.bold: true
            color: Theme.text
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1
            height: pad.subtitle !== "" ? 44 : 16
            Text {
                visible: pad.subtitle !== ""
                anchors.centerIn: parent
                width: 260
                text: pad.subtitle
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pointSize: 13 * 0.75
                color: Theme.textSecondary
            }
        }
        Row {
            id: boxes
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            transform: Translate {
                x: 10 * Math.sin(6 * Math.PI * shakeState.t) * (1 - shakeState.t)
            }
            Repeater {
                model: 4
                delegate: Rectangle {
                    required property int index
                    readonly property bool filled: index < pad.digits.length
                    width: 46
                    height: 54
                    radius: 10
                    color: "#F1F5F9"
                    border.width: pad.error !== "" || (pad.activeFocus && index === pad.digits.length) ? 1.5 : 1
                    border.color: pad.error !== "" ? "#EF4444"
                                : pad.activeFocus && index === pad.digits.length ? Theme.primary
                                : Theme.outline
                    Rectangle {
                        visible: parent.filled
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: pad.error !== "" ? "#EF4444" : Theme.text
                    }
                }
            }
            TapHandler { onTapped: pad.forceActiveFocus() }
        }
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 1
            height: 24
            Text {
                objectName: "pinError"
                anchors.centerIn: parent
                text: pad.error
                color: "#EF4444"
                font.pointSize: 12.5 * 0.75
            }
        }
        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            columnSpacing: 16
            rowSpacing: 10
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "<"]
                delegate: Item {
                    id: key
                    required property string modelData
                    readonly property bool isBack: modelData === "<"
                    readonly property bool flashed: pad.flashedKey === modelData && modelData !== ""
                    width: 56
                    height: 56
                    Accessible.role: modelData === "" ? Accessible.NoRole : Accessible.Button
                    Accessible.name: isBack ? "Xoá" : modelData
                    Accessible.onPressAction: press()
                    function press() {
                        if (key.isBack) pad.removeDigit()
                        else pad.addDigit(key.modelData)
                    }
                    Rectangle {
                        visible: key.modelData !== ""
                        anchors.fill: parent
                        radius: width / 2
                        scale: key.flashed ? 0.88 : 1
                        color: key.isBack ? (key.flashed ? "#E2E8F0" : "transparent")
                                          : (key.flashed ? "#DBEAFE" : "#F1F5F9")
                        Behavior on scale { NumberAnimation { duration: 100 } }
                        Behavior on color { ColorAnimation { duration: 100 } }
                        Text {
                            visible: !key.isBack
                            anchors.centerIn: parent
                            text: key.modelData
                            font.pointSize: 22 * 0.75
                            font.weight: Font.DemiBold
                            color: key.flashed ? Theme.primary : Theme.text
                        }
                        AppIcon {
                            visible: key.isBack
                            anchors.centerIn: parent
                            name: "backspace"
                            size: 22
                            color: Theme.textSecondary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onPressed: key.press()
                        }
                    }
                }
            }
        }
        Item { width: 1; height: pad.footerText !== "" ? 12 : 0 }
        AbstractButton {
            id: footer
            visible: pad.footerText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: pad.footerText
            implicitWidth: footerLabel.implicitWidth + 24
            implicitHeight: 36
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: pad.footerClicked()
            Keys.onReturnPressed: pad.footerClicked()
            Keys.onEnterPressed: pad.footerClicked()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            FocusRing { visible: footer.visualFocus; radius: 8 }
            contentItem: Text {
                id: footerLabel
                text: footer.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.primary
                font.pointSize: 13.5 * 0.75
                font.weight: Font.DemiBold
            }
            background: Item {}
        }
    }
}
