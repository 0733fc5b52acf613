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

    // A proxy that wants credentials asks through its dialog, one question at a time.
    Connections {
        target: AppContext.proxyLogin
        function onChanged() { app.reviewProxyLogin() }
    }
    property var proxyLoginDialog: null
    function reviewProxyLogin() {
        const vm = AppContext.proxyLogin
        if (!vm || !vm.shown || !AppDialogs.host) return
        if (proxyLoginDialog && proxyLoginDialog.opened) return
        proxyLoginDialog = AppDialogs.host.proxyLogin(vm)
    }

    // A desktop that cannot keep secrets: said once, with a way to try again.
    Connections {
        target: AppContext.credentialStore
        function onChanged() { app.reviewCredentialStore() }
    }
    property bool credentialQuestionOpen: false
    function reviewCredentialStore() {
        const store = AppContext.credentialStore
        if (!store || credentialQuestionOpen) return
        if (store.noticeDue) {
            askCredentialStore("Không thể ghi nhớ đăng nhập trên máy này",
                "Máy tính này chưa có kho lưu mật khẩu của hệ thống, hoặc việc tạo kho đã bị từ chối. "
                + "Korvi Chat vẫn hoạt động khi có mạng, nhưng không thể ghi nhớ đăng nhập và lịch sử "
                + "để xem khi mất mạng: lần mở sau bạn cần đăng nhập lại.", "Đã hiểu")
        } else if (store.unavailable && store.storeAppeared) {
            askCredentialStore("Đã có kho lưu mật khẩu",
                "Kho lưu mật khẩu của hệ thống vừa sẵn sàng. Ghi nhớ đăng nhập và lịch sử trên máy này?",
                "Để sau")
        }
    }
    function askCredentialStore(title, message, cancelLabel) {
        credentialQuestionOpen = true
        AppDialogs.showAppConfirm("Thử lại", message, { title: title, cancelLabel: cancelLabel })
            .then(function(retry) {
                credentialQuestionOpen = false
                const store = AppContext.credentialStore
                if (!retry) { store.acknowledge(); return }
                store.retry().then(function(ok) {
                    if (ok) {
                        AppToast.show("Đã ghi nhớ đăng nhập trên máy này")
                    } else {
                        store.acknowledge()
                        AppToast.show("Vẫn chưa dùng được kho lưu mật khẩu", { error: true })
                    }
                })
            })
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
