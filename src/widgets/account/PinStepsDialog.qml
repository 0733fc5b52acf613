import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// Setting, changing or removing the PIN: one pad per step in turn. A step's check answers an
// error text (the pad shakes and the step repeats) or nothing (the PIN is kept and the next step
// shows). `finished(pins)` after the last step; closing answers nothing.
Popup {
    id: dialog
    objectName: "pinStepsDialog"
    // [{ title, check: function(pin, earlierPins, answer) }]
    property var steps: []
    property int stepIndex: 0
    property var pins: []
    property bool _done: false

    signal finished(var pins)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 340
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 20
    topPadding: 40
    onOpened: stepIndex = 0

    function _submit(pin, answer) {
        const step = steps[stepIndex]
        const earlier = pins.slice(0, stepIndex)
        const proceed = function(errorText) {
            if (errorText) { answer(errorText); return }
            answer("")
            const next = pins.slice(0, stepIndex)
            next.push(pin)
            pins = next
            if (stepIndex + 1 < steps.length) {
                stepIndex += 1
            } else {
                _done = true
                finished(pins)
                close()
            }
        }
        if (step && step.check) step.check(pin, earlier, proceed)
        else proceed("")
    }

    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: Item {
        implicitHeight: stack.implicitHeight
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.steps.length > 0 ? dialog.steps[dialog.stepIndex].title : ""
        StackView {
            id: stack
            anchors.fill: parent
            implicitHeight: 430
            initialItem: padComponent
            replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
            replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
        }
        Connections {
            target: dialog
            function onStepIndexChanged() {
                if (dialog.stepIndex > 0) stack.replace(padComponent)
            }
        }
        Component {
            id: padComponent
            Item {
                // Taken once: the outgoing pad keeps its own title while it fades.
                property string stepTitle: dialog.steps.length > 0 ? dialog.steps[dialog.stepIndex].title : ""
                Component.onCompleted: stepTitle = String(stepTitle)
                PinPad {
                    anchors.horizontalCenter: parent.horizontalCenter
                    objectName: "stepPinPad"
                    focus: true
                    title: parent.stepTitle
                    subtitle: "Nhập 4 số"
                    submit: dialog._submit
                }
            }
        }
    }

    RoundIconButton {
        parent: dialog.background
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        iconName: "close"
        tooltip: "Đóng"
        onClicked: dialog.close()
    }
}
