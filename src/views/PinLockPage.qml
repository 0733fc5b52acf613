import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// "/lock": the session is open but guarded by the PIN. Four wrong PINs in a row end the session.
RoutePage {
    id: page
    objectName: "pinLockPage"
    property bool alive: true
    Component.onDestruction: alive = false

    ViewModelRef { id: lockRef; kind: "AppLockVM" }

    // The hub, the tokens, the PIN and the cache go; then the login screen, with the reason.
    function signOut(message) {
        AppContext.signOut().then(function() {
            if (!page.alive) return
            const nav = NavigatorKey.navigator
            if (nav) nav.pushNamedAndRemoveAll("/login")
            if (message) AppToast.show(message, { error: true })
        })
    }
    function unlock(pin, answer) {
        if (!lockRef.vm) { answer("Sai mã PIN"); return }
        lockRef.vm.tryUnlock(pin).then(function(result) {
            if (!page.alive) return
            if (result.ok) {
                answer("")
                if (page.StackView.view) page.StackView.view.replaceNamed("/home")
            } else if (result.signOut) {
                page.signOut("Nhập sai mã PIN quá 4 lần, vui lòng đăng nhập lại")
            } else {
                answer(result.error)
            }
        })
    }
    function forgotPin() {
        AppDialogs.showAppConfirm("Xác nhận", "Vui lòng đăng nhập lại.",
                                  { title: "Quên mã PIN", danger: true }).then(function(yes) {
            if (yes && page.alive) page.signOut("")
        })
    }

    Rectangle {
        id: card
        objectName: "pinLockCard"
        anchors.centerIn: parent
        width: Math.min(380, page.width - 32)
        height: content.implicitHeight + 56
        radius: 20
        color: Theme.surface
        Rectangle { // soft shadow
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: parent.radius
            color: "#1A0F172A"
        }
        Column {
            id: content
            anchors.centerIn: parent
            spacing: 8
            UserAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                radius: 30
                imageUrl: AppContext.session.avatarUrl
                name: AppContext.session.displayName
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppContext.session.displayName
                color: Theme.textSecondary
                font.pointSize: 14 * 0.75
            }
            Item { width: 1; height: 8 }
            PinPad {
                id: pinPad
                objectName: "lockPinPad"
                anchors.horizontalCenter: parent.horizontalCenter
                title: "Nhập mã PIN"
                footerText: "Quên mã PIN?"
                focus: true
                submit: page.unlock
                onFooterClicked: page.forgotPin()
            }
        }
    }
}
