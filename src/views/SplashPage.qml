import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// Shown at start until the sign-in decision: lock, home or login.
RoutePage {
    id: splash
    property bool decided: false
    property bool alive: true

    Component.onDestruction: alive = false
    // Runs once, as its own task, never inside a build.
    Component.onCompleted: Qt.callLater(decide)

    function decide() {
        if (decided) return
        decided = true
        const token = AppContext.takePendingSsoToken()
        AppContext.tryAutoLogin(token).then(function(ok) {
            if (!splash.alive || !splash.StackView.view) return
            if (ok !== true) {
                splash.StackView.view.replaceNamed("/login")
                return
            }
            if (AppContext.currentUser) AppContext.currentUser.reSyncAvatar()
            AppContext.isAppLockEnabled().then(function(locked) {
                if (!splash.alive || !splash.StackView.view) return
                splash.StackView.view.replaceNamed(locked === true ? "/lock" : "/home")
            })
        })
    }

    Column {
        anchors.centerIn: parent
        spacing: 24
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "image://asset/logo.png"
            width: 160
            height: 160
            sourceSize: Qt.size(320, 320)
            fillMode: Image.PreserveAspectFit
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }
    }
}
