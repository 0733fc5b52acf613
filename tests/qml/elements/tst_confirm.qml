import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 1000
    height: 700

    DialogHost { id: dialogs }

    TestCase {
        name: "Confirm"
        when: windowShown

        function ask(options) {
            const state = { result: undefined }
            AppDialogs.showAppConfirm("Xoá", "Xoá tin nhắn này?", options).then(function(r) { state.result = r })
            verify(dialogs.current)
            tryVerify(() => dialogs.current.opened)
            return state
        }

        function test_answers_data() {
            return [
                { tag: "confirm button", act: "ok", expected: true },
                { tag: "cancel button", act: "cancel", expected: false },
                { tag: "escape", act: "escape", expected: false },
                { tag: "tap outside", act: "outside", expected: false },
                // The keys start on the safe answer of a dangerous question.
                { tag: "return on a danger question", act: "return", expected: false },
                { tag: "right then return on a danger question", act: "right return", expected: true },
                { tag: "return on a plain question", act: "return", danger: false, expected: true },
            ]
        }
        function test_answers(data) {
            const state = ask({ danger: data.danger !== false })
            const dialog = dialogs.current
            const content = dialog.contentItem
            if (data.act === "ok") mouseClick(content.confirmButton)
            else if (data.act === "cancel") mouseClick(content.cancelButton)
            else if (data.act === "escape") keyClick(Qt.Key_Escape)
            else if (data.act === "return") keyClick(Qt.Key_Return)
            else if (data.act === "right return") { keyClick(Qt.Key_Right); keyClick(Qt.Key_Return) }
            else mouseClick(root, 10, 10)
            tryVerify(() => state.result !== undefined)
            compare(state.result, data.expected)
            tryVerify(() => dialogs.current === null)
        }

        function test_looks_data() {
            return [
                { tag: "plain", options: {}, fill: "#1b72e8", heading: true },
                { tag: "danger with title", options: { danger: true, title: "Đóng nhóm" }, fill: "#ef4444", heading: false },
            ]
        }
        function test_looks(data) {
            const state = ask(data.options)
            const content = dialogs.current.contentItem
            compare(content.cancelButton.text, "Hủy")
            compare(content.confirmButton.text, "Xoá")
            compare(String(content.confirmButton.fill), data.fill)
            verify(content.messageText.width <= 360)
            // Without a title the message is the heading: semi-bold.
            compare(content.messageText.font.weight === Font.DemiBold, data.heading)
            content.dialog.cancel()
            tryVerify(() => state.result === false)
        }

        function test_thenAfterSettlingRunsAtOnce() {
            const state = ask({})
            dialogs.current.confirm()
            tryVerify(() => state.result === true)
            // A subscriber after the answer still hears it.
            let late = null
            const answer = AppDialogs._answer()
            answer.settle(true)
            answer.then(function(r) { late = r })
            compare(late, true)
        }
    }
}
