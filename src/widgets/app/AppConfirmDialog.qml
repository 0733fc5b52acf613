import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// The yes/no confirmation: the cancel button ("Hủy" unless named), a tap outside or Escape answer false; the confirm button true.
Popup {
    id: dialog
    property string confirmLabel
    property string cancelLabel: "Hủy"
    property string message
    property string title
    property bool danger: false
    property bool _result: false

    signal answered(bool result)

    function confirm() { _result = true; close() }
    function cancel() { _result = false; close() }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 24
    onClosed: answered(_result)
    // The keys start on the confirm button, or on cancel when confirming destroys something.
    onOpened: (danger ? cancelButton : okButton).forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle {
        radius: 16
        color: Theme.surface
        Rectangle { // a soft shadow below the surface
            z: -1
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: parent.radius
            color: "#22000000"
        }
    }

    contentItem: Column {
        objectName: "confirmContent"
        spacing: 16
        readonly property alias messageText: messageLabel
        readonly property alias confirmButton: okButton
        readonly property alias cancelButton: cancelButton
        readonly property Popup dialog: dialog

        Text {
            visible: dialog.title !== ""
            width: Math.min(implicitWidth, 360)
            text: dialog.title
            color: Theme.text
            font.pointSize: 18 * 0.75
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            id: messageLabel
            // Without a title the message is the heading.
            width: Math.min(implicitWidth, 360)
            text: dialog.message
            color: dialog.title === "" ? Theme.text : Theme.textSecondary
            font.pointSize: (dialog.title === "" ? 15 : 14) * 0.75
            font.weight: dialog.title === "" ? Font.DemiBold : Font.Normal
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                id: cancelButton
                text: dialog.cancelLabel
                outlined: true
                onClicked: dialog.cancel()
                Keys.onReturnPressed: dialog.cancel()
                Keys.onEnterPressed: dialog.cancel()
                KeyNavigation.right: okButton
            }
            AppButton {
                id: okButton
                text: dialog.confirmLabel
                fill: dialog.danger ? Theme.danger : Theme.primary
                onClicked: dialog.confirm()
                Keys.onReturnPressed: dialog.confirm()
                Keys.onEnterPressed: dialog.confirm()
                KeyNavigation.left: cancelButton
            }
        }
    }
}
