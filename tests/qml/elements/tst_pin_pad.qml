import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 800
    height: 700

    DialogHost { id: dialogs }

    Component {
        id: padComponent
        PinPad { title: "Nhập mã PIN" }
    }

    TestCase {
        name: "PinPad"
        when: windowShown

        // A pad whose owner answers each entry from `answers` in turn when the test says so.
        function makePad() {
            const pad = createTemporaryObject(padComponent, root)
            const log = { entries: [], pending: null }
            pad.submit = function(pin, answer) { log.entries.push(pin); log.pending = answer }
            pad.forceActiveFocus()
            tryVerify(() => pad.activeFocus)
            return { pad: pad, log: log }
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i) keyClick(text[i])
        }

        function test_fourth_digit_submits_once_and_keys_wait_for_the_answer() {
            const t = makePad()
            type("12")
            keyClick(Qt.Key_Backspace)
            type("345")
            compare(t.pad.digits, "1345")
            verify(t.pad.busy)
            // Typed while the entry is evaluated: neither digits nor deletions count.
            type("9")
            keyClick(Qt.Key_Backspace)
            tryVerify(() => t.log.pending !== null)
            compare(t.log.entries, ["1345"])
            compare(t.pad.digits, "1345")
            t.log.pending("")
            verify(!t.pad.busy)
        }

        function test_an_error_shakes_clears_and_stays_until_the_next_digit() {
            const t = makePad()
            type("0000")
            tryVerify(() => t.log.pending !== null)
            t.log.pending("Sai mã PIN, còn 3 lần thử")
            compare(t.pad.error, "Sai mã PIN, còn 3 lần thử")
            verify(t.pad.shaking)
            tryVerify(() => !t.pad.shaking && !t.pad.busy)
            compare(t.pad.digits, "")
            compare(t.pad.error, "Sai mã PIN, còn 3 lần thử")
            type("1")
            compare(t.pad.error, "")
            compare(t.pad.digits, "1")
        }

        function test_only_single_decimal_digits_are_taken() {
            const t = makePad()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Minus)
            compare(t.pad.digits, "")
            keyClick(Qt.Key_Backspace)  // nothing to remove
            compare(t.pad.digits, "")
            type("7")
            compare(t.pad.digits, "7")
        }

        // The change dialog: a wrong current PIN asks again; a mismatched repeat asks for the
        // repeat again and keeps the new PIN.
        function test_pin_steps_repeat_a_failed_step() {
            const state = { pins: undefined }
            const steps = [
                { title: "Nhập mã PIN hiện tại",
                  check: function(pin, earlier, answer) { answer(pin === "1111" ? "" : "Sai mã PIN") } },
                { title: "Tạo mã PIN", check: null },
                { title: "Nhập lại mã PIN",
                  check: function(pin, earlier, answer) {
                      answer(earlier[earlier.length - 1] === pin ? "" : "Mã PIN không khớp, hãy nhập lại")
                  } },
            ]
            AppDialogs.showPinSteps(steps).then(function(pins) { state.pins = pins })
            const dialog = dialogs.current
            verify(dialog)
            const padTitled = function(title) {
                const pads = findPads(dialog.contentItem)
                for (let i = 0; i < pads.length; ++i)
                    if (pads[i].title === title && pads[i].activeFocus && !pads[i].busy) return pads[i]
                return null
            }
            const entries = [
                ["Nhập mã PIN hiện tại", "2222", "Sai mã PIN"],
                ["Nhập mã PIN hiện tại", "1111", ""],
                ["Tạo mã PIN", "4321", ""],
                ["Nhập lại mã PIN", "4322", "Mã PIN không khớp, hãy nhập lại"],
                ["Nhập lại mã PIN", "4321", ""],
            ]
            for (let i = 0; i < entries.length; ++i) {
                const [title, pin, error] = entries[i]
                tryVerify(() => padTitled(title) !== null, 3000, title)
                const pad = padTitled(title)
                type(pin)
                if (error !== "") tryCompare(pad, "error", error)
            }
            tryVerify(() => state.pins !== undefined)
            compare(state.pins, ["1111", "4321", "4321"])
            tryVerify(() => dialogs.current === null)
        }

        function test_closing_the_steps_answers_nothing() {
            const state = { pins: undefined }
            AppDialogs.showPinSteps([{ title: "Tạo mã PIN", check: null }]).then(function(p) { state.pins = p })
            tryVerify(() => dialogs.current && dialogs.current.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => state.pins !== undefined)
            compare(state.pins, null)
        }

        function findPads(item) {
            let found = []
            if (item.objectName === "stepPinPad") found.push(item)
            for (let i = 0; i < item.children.length; ++i) found = found.concat(findPads(item.children[i]))
            return found
        }
    }
}
