import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 600
    height: 400

    property int retries: 0
    property int pressed: 0
    AppErrorView { id: errorView; width: 400; height: 300; message: "Không tải được"; onRetry: root.retries++ }
    AppBackButton { id: back; x: 500 }
    SwipeableBubble {
        id: swipe
        y: 320
        width: 600
        Rectangle { width: 200; height: 40; color: "white" }
    }
    SignalSpy { id: replySpy; target: swipe; signalName: "replyRequested" }

    // Stands in for the navigator.
    QtObject {
        id: fakeNavigator
        property int depth: 1
        property int pops: 0
        function pop() { pops++ }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function test_errorViewRetries() {
            mouseClick(findChild(errorView, "retryButton"))
            compare(root.retries, 1)
        }

        function test_backButton_data() {
            return [
                { tag: "own action", action: true, depth: 2, pops: 0, pressed: 1 },
                { tag: "pops when it can", action: false, depth: 2, pops: 1, pressed: 0 },
                { tag: "nothing to pop", action: false, depth: 1, pops: 0, pressed: 0 },
            ]
        }
        function test_backButton(data) {
            const saved = NavigatorKey.navigator
            NavigatorKey.navigator = fakeNavigator
            fakeNavigator.depth = data.depth
            fakeNavigator.pops = 0
            root.pressed = 0
            back.pressAction = data.action ? function() { root.pressed++ } : null
            mouseClick(back)
            NavigatorKey.navigator = saved
            compare(fakeNavigator.pops, data.pops)
            compare(root.pressed, data.pressed)
        }

        function test_swipeDirectionLimitAndReply_data() {
            return [
                { tag: "others: right, full", own: false, dx: 90, offset: 60, reply: 1 },
                { tag: "others: left is blocked", own: false, dx: -40, offset: 0, reply: 0 },
                { tag: "others: short", own: false, dx: 40, offset: 40, reply: 0 },
                { tag: "own: left, full", own: true, dx: -75, offset: -60, reply: 1 },
                { tag: "own: right is blocked", own: true, dx: 30, offset: 0, reply: 0 },
            ]
        }
        function test_swipeDirectionLimitAndReply(data) {
            replySpy.clear()
            swipe.own = data.own
            compare(swipe.dragTo(data.dx), data.offset)
            swipe.release()
            compare(replySpy.count, data.reply)
            tryCompare(swipe, "offset", 0)
        }
    }
}
