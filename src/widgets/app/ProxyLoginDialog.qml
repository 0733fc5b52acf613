import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// A proxy asks for credentials: its user name and password, or "Hủy" (Escape) to go without.
// The answer goes to the view model, which keeps it in the system's credential store.
Popup {
    id: dialog
    objectName: "proxyLoginDialog"
    property ProxyLoginVM vm
    property bool _answered: false
    readonly property string title: "Proxy yêu cầu đăng nhập"

    function submit() {
        if (userField.text.trim() === "") { userField.forceActiveFocus(); return }
        _answered = true
        vm.submit(userField.text, passwordField.text)
        close()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 400
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 24
    onOpened: userField.forceActiveFocus()
    onClosed: if (!_answered && vm) vm.cancel()

    Connections {
        target: dialog.vm
        // Answered elsewhere (or the question went away): nothing left to ask.
        function onChanged() { if (!dialog.vm.shown && dialog.opened) { dialog._answered = true; dialog.close() } }
    }

    background: Rectangle { radius: 16; color: Theme.surface }

    contentItem: Column {
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title
        spacing: 14

        Row {
            spacing: 10
            AppIcon { name: "lock"; size: 22; color: Theme.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font.pointSize: 16 * 0.75
                font.bold: true
                color: Theme.text
            }
        }
        Text {
            width: dialog.availableWidth
            text: "Proxy " + (dialog.vm ? dialog.vm.proxyName : "")
                  + " cần tên đăng nhập và mật khẩu để kết nối tới máy chủ."
            color: Theme.textSecondary
            font.pointSize: 14 * 0.75
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "proxyRejectedText"
            visible: dialog.vm && dialog.vm.rejected
            width: dialog.availableWidth
            text: "Tên đăng nhập hoặc mật khẩu proxy không đúng, vui lòng thử lại"
            color: Theme.danger
            font.pointSize: 14 * 0.75
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        LoginField {
            id: userField
            objectName: "proxyUserField"
            width: dialog.availableWidth
            iconName: "person"
            placeholderText: "Tên đăng nhập proxy"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            Accessible.name: "Tên đăng nhập proxy"
            KeyNavigation.tab: passwordField
            onAccepted: passwordField.forceActiveFocus()
        }
        LoginField {
            id: passwordField
            objectName: "proxyPasswordField"
            width: dialog.availableWidth
            iconName: "lock"
            placeholderText: "Mật khẩu proxy"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            Accessible.name: "Mật khẩu proxy"
            KeyNavigation.tab: cancelButton
            onAccepted: dialog.submit()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                id: cancelButton
                objectName: "proxyCancelButton"
                text: "Hủy"
                outlined: true
                activeFocusOnTab: true
                KeyNavigation.tab: okButton
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.close()
            }
            AppButton {
                id: okButton
                objectName: "proxyOkButton"
                text: "Đăng nhập"
                activeFocusOnTab: true
                KeyNavigation.tab: userField
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: dialog.submit()
            }
        }
    }
}
