import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The root of the user interface: the navigator with its routes and the end of a session.
Item {
    id: app
    property alias navigator: nav
    readonly property string currentRoute: nav.currentName
    property PendingShareVM pendingShare: null

    Navigator {
        id: nav
        anchors.fill: parent
        routes: ({
            "/splash": Qt.resolvedUrl("SplashPage.qml"),
            "/login": Qt.resolvedUrl("LoginRoute.qml"),
            "/lock": Qt.resolvedUrl("PinLockPage.qml"),
            "/home": Qt.resolvedUrl("DesktopHomePage.qml"),
            "/media": Qt.resolvedUrl("MediaViewerPage.qml"),
            "/document": Qt.resolvedUrl("DocumentViewerPage.qml")
        })
        generator: function(name, args) {
            return name === "/chat" && args && args.conversation ? Qt.resolvedUrl("ChatPage.qml") : null
        }
        Component.onCompleted: {
            // The holder of content shared in by other applications lives from the start.
            app.pendingShare = AppContext.pendingShare
            NavigatorKey.navigator = nav
            pushNamed("/splash")
        }
        Component.onDestruction: if (NavigatorKey.navigator === nav) NavigatorKey.navigator = null
    }


    Connections {
        target: AppContext
        function onSessionExpired() { app.handleSessionExpired() }
    }

    function handleSessionExpired() {
        AppContext.disconnectHub().then(function() {
            const nav = NavigatorKey.navigator
            if (!nav) return
            if (nav.topName() !== "/login") nav.pushNamedAndRemoveAll("/login")
            AppToast.show("Phiên đăng nhập đã hết hạn, vui lòng đăng nhập lại", { error: true })
        })
    }
}
