import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 1200
    height: 760

    Component { id: appComponent; MainApp { anchors.fill: parent } }
    ToastHost { id: toasts }

    TestCase {
        name: "Shell"
        when: windowShown

        function init() { ShellTest.forgetSession() }

        function startApp() {
            const app = createTemporaryObject(appComponent, root)
            verify(app)
            return app
        }

        function test_withoutSessionSplashGivesWayToLogin() {
            const app = startApp()
            compare(app.currentRoute, "/splash")
            tryCompare(app, "currentRoute", "/login")
            compare(app.navigator.depth, 1, "the splash is replaced, never popped back to")
        }

        function test_storedSessionGoesHome() {
            ShellTest.storeSession("u1")
            const app = startApp()
            tryCompare(app, "currentRoute", "/home")
            compare(app.navigator.depth, 1)
            compare(AppContext.session.userId, "u1")
        }

        function test_sessionExpiryReturnsToLoginOnceAndToastsEveryTime() {
            const app = startApp()
            tryCompare(app, "currentRoute", "/login")
            app.navigator.pushNamed("/lock")
            tryCompare(app, "currentRoute", "/lock")

            AppContext.sessionExpired()
            tryCompare(app, "currentRoute", "/login")
            compare(app.navigator.depth, 1, "every other route is removed")
            tryVerify(() => toasts.current !== null)
            compare(toasts.current.message, "Phiên đăng nhập đã hết hạn, vui lòng đăng nhập lại")
            verify(toasts.current.error)

            const first = toasts.current
            AppContext.sessionExpired()
            tryVerify(() => toasts.current !== null && toasts.current !== first)
            compare(app.navigator.depth, 1, "already on login: the route stays")
        }

        function test_chatRouteIsGeneratedOnlyWithAConversation() {
            const app = startApp()
            tryCompare(app, "currentRoute", "/login")
            verify(!app.navigator.pushNamed("/nowhere"))
            verify(!app.navigator.pushNamed("/chat", {}))
            verify(app.navigator.pushNamed("/chat", { conversation: { id: "c1" } }))
            tryCompare(app, "currentRoute", "/chat")
        }
    }

    Component {
        id: guardComponent
        DoubleBackExit {
            property real clock: 0
            property int exits: 0
            quitOnExit: false
            now: function() { return clock }
            onExitRequested: exits++
        }
    }

    TestCase {
        name: "DoubleBackExit"
        when: windowShown

        function test_secondPressWithinTwoSecondsLeaves() {
            const guard = createTemporaryObject(guardComponent, root)
            guard.clock = 10000
            guard.handleBack()
            compare(guard.exits, 0)
            compare(toasts.current.message, "Nhấn back lần nữa để thoát")
            guard.clock = 12000
            guard.handleBack()
            compare(guard.exits, 1)
        }

        function test_latePressOnlyToastsAgainAndRestartsTheWindow() {
            const guard = createTemporaryObject(guardComponent, root)
            guard.clock = 0
            guard.handleBack()
            guard.clock = 2001
            guard.handleBack()
            compare(guard.exits, 0)
            guard.clock = 3500
            guard.handleBack()
            compare(guard.exits, 1, "the window restarted at the late press")
        }

        function test_consumingHandlerStopsEverything() {
            const guard = createTemporaryObject(guardComponent, root)
            guard.backHandler = function() { return true }
            guard.handleBack()
            guard.handleBack()
            compare(guard.exits, 0)
            verify(guard.lastPress === null)
        }
    }
}
