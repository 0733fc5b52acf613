import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 1200
    height: 760

    ToastHost { id: toasts }

    TestCase {
        name: "Toast"
        when: windowShown

        function init() {
            toasts.durationMs = 2400
            toasts.errorDurationMs = 3600
            root.width = 1200
        }
        function cleanup() { if (toasts.current) toasts.current.dismiss() }

        function test_kindsPickIconColourAndDuration_data() {
            return [
                { tag: "plain", options: undefined, icon: "check_circle_outline", color: "#10b981", ms: 2400 },
                { tag: "error", options: { error: true }, icon: "error_outline", color: "#ef4444", ms: 3600 },
                { tag: "own icon", options: { icon: "exit_to_app" }, icon: "exit_to_app", color: "#10b981", ms: 2400 },
                { tag: "own icon, error", options: { icon: "exit_to_app", error: true }, icon: "exit_to_app", color: "#ef4444", ms: 3600 },
            ]
        }
        function test_kindsPickIconColourAndDuration(data) {
            AppToast.show("Đã lưu", data.options)
            const toast = toasts.current
            verify(toast)
            const icon = findChild(toast, "toastIcon")
            compare(icon.name, data.icon)
            compare(String(icon.color), data.color)
            compare(toast.durationMs, data.ms)
        }

        function test_marginsFollowWindowWidth_data() {
            return [
                { tag: "wide", width: 1200, left: 824, w: 360 },
                { tag: "narrow", width: 380, left: 16, w: 348 },
                { tag: "at the edge", width: 392, left: 16, w: 360 },
            ]
        }
        function test_marginsFollowWindowWidth(data) {
            root.width = data.width
            AppToast.show("Xin chào")
            compare(toasts.current.x, data.left)
            compare(toasts.current.width, data.w)
            compare(toasts.current.y + toasts.current.height, root.height - 16)
        }

        function test_newToastReplacesShownOneAndTimesItself() {
            toasts.durationMs = 1000
            AppToast.show("Một")
            const first = toasts.current
            wait(150)
            AppToast.show("Hai")
            const secondShownAt = Date.now()
            const second = toasts.current
            verify(second !== first)
            compare(second.message, "Hai")
            verify(first.leaving, "the first leaves at once instead of timing out")
            // The second one's own duration counts from its showing: still there when the first
            // one's would have ended. A loaded machine may oversleep past the second one's end
            // too; the check then has nothing to tell.
            wait(900)
            if (Date.now() - secondShownAt < toasts.durationMs)
                compare(toasts.current, second)
            tryVerify(() => toasts.current === null, 15000)
        }

        function test_goesAwayAfterItsDuration() {
            toasts.errorDurationMs = 200
            AppToast.show("Lỗi: hỏng", { error: true })
            const toast = toasts.current
            verify(!toast.leaving)
            tryVerify(() => toasts.current === null, 15000)
        }
    }
}
