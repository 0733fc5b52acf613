import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 1000
    height: 800

    DialogHost { id: dialogs }

    // A load the test settles by hand.
    QtObject {
        id: pending
        property var callbacks: []
        property int calls: 0
        function load() {
            calls++
            return { then: function(cb) { pending.callbacks.push(cb) } }
        }
        function settle(result) {
            const cbs = callbacks
            callbacks = []
            cbs.forEach(cb => cb(result))
        }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function init() { pending.callbacks = []; pending.calls = 0 }
        function cleanup() { if (dialogs.current) dialogs.current.close(); tryVerify(() => dialogs.current === null) }

        function message(extra) {
            return Fixtures.message(Object.assign({ id: "m1", senderId: "u2", senderName: "Minh Lê", type: 0,
                                                    content: "Bản mới", sentAt: "2026-03-04T02:10:00Z" }, extra))
        }

        function test_editHistoryNewestFirst() {
            const d = AppDialogs.showMessageDetails(message({ isEdited: true }), false, { load: pending.load })
            pending.settle({ ok: true, value: Fixtures.details({
                editedAt: "2026-03-04T03:40:00Z",
                edits: [{ content: "Gốc", editedAt: "2026-03-04T02:30:00Z" },
                        { content: "Lần 1", editedAt: "2026-03-04T03:40:00Z" }] }) })
            const v = d.versions
            compare(v.map(x => x.label), ["Hiện tại", "Sửa lần 1", "Bản gốc"])
            compare(v.map(x => x.content), ["Bản mới", "Lần 1", "Gốc"])
            compare(UiText.dateTimeOf(v[0].at), UiText.dateTimeOf(new Date("2026-03-04T03:40:00Z")))
            compare(UiText.dateTimeOf(v[1].at), UiText.dateTimeOf(new Date("2026-03-04T02:30:00Z")))
            compare(UiText.dateTimeOf(v[2].at), UiText.dateTimeOf(new Date("2026-03-04T02:10:00Z")))
            compare(d.infoRows.map(r => r.label), ["Người gửi", "Gửi lúc", "Sửa lúc"])
        }

        function test_fileRows_data() {
            const photo = i => ({ id: "p" + i, fileName: "p.jpg", contentType: "image/jpeg", url: "x", sizeBytes: 1024 })
            return [
                { tag: "album", m: { type: 1, attachments: [photo(1), photo(2), photo(3)] }, file: "3 ảnh/video - 3 KB" },
                { tag: "single with size", m: { type: 2, attachments: [{ id: "f", fileName: "a.pdf", url: "x", sizeBytes: 2048 }] }, file: "a.pdf - 2 KB" },
                { tag: "single without size", m: { type: 2, attachments: [{ id: "f", fileName: "a.pdf", url: "x" }] }, file: "a.pdf" },
                { tag: "voice note has no file row", m: { type: 2, attachments: [{ id: "v", fileName: "v.m4a", url: "x", durationMs: 3000 }] }, file: null },
            ]
        }
        function test_fileRows(data) {
            const d = AppDialogs.showMessageDetails(message(data.m), true, { load: pending.load })
            const file = d.infoRows.find(r => r.label === "File")
            compare(file ? file.value : null, data.file)
            compare(d.infoRows[0].label, "Gửi lúc", "own messages have no sender row")
        }

        function test_readersFailureOffersRetry() {
            const d = AppDialogs.showMessageDetails(message({}), true, { load: pending.load })
            verify(d.loading)
            compare(d.infoRows.map(r => r.label), ["Gửi lúc"], "local rows show before the details arrive")
            pending.settle({ ok: false, error: "Lỗi mạng" })
            verify(d.failed)
            const retry = findChild(d.contentItem, "readersRetry")
            tryVerify(() => retry.visible)
            mouseClick(retry)
            compare(pending.calls, 2)
            verify(d.loading)
            pending.settle({ ok: true, value: Fixtures.details({ readBy: [{ userId: "u2", displayName: "Minh Lê" }] }) })
            verify(!d.failed)
            compare(d.details.readBy.length, 1)
        }

        function test_closingAbandonsTheLoad() {
            // A late answer reaching the gone dialog would show as a TypeError warning.
            failOnWarning(/.*/)
            const d = AppDialogs.showMessageDetails(message({}), true, { load: pending.load })
            d.close()
            tryVerify(() => dialogs.current === null)
            wait(10)
            pending.settle({ ok: true, value: Fixtures.details({}) })
            wait(10)
        }

        function test_reactionDetails() {
            const d = AppDialogs.showReactionDetails("m1", "😂", { load: pending.load })
            verify(d.loading)
            pending.settle({ ok: true, value: Fixtures.reactors([
                { displayName: "A", emoji: "❤" }, { displayName: "B", emoji: "😂" }, { displayName: "C", emoji: "❤" }]) })
            compare(d.emojiCounts, [{ emoji: "❤", count: 2 }, { emoji: "😂", count: 1 }])
            compare(d.selected, "😂", "the tapped emoji is selected first")
            compare(d.shown.map(r => r.displayName), ["B"])
            d.selected = ""
            compare(d.shown.length, 3)
        }

        function test_reactionDetailsFailure_data() {
            return [
                { tag: "server text", result: { ok: false, error: "Không có quyền" }, text: "Không có quyền" },
                { tag: "fixed text", result: { ok: false, error: "" }, text: "Không tải được danh sách cảm xúc" },
            ]
        }
        function test_reactionDetailsFailure(data) {
            const d = AppDialogs.showReactionDetails("m1", "❤", { load: pending.load })
            pending.settle(data.result)
            compare(findChild(d.contentItem, "reactionsError").text, data.text)
        }
    }

    ReactionPickerButton { id: picker; x: 400; y: 400 }
    SignalSpy { id: pickSpy; target: picker; signalName: "picked" }

    TestCase {
        name: "ReactionPicker"
        when: windowShown

        function init() { pickSpy.clear(); picker.currentReaction = "" }
        function cleanup() { picker.close() }

        function test_slots_data() {
            return [
                { tag: "no reaction", current: "", kinds: "eeeeem", width: 42 * 6 + 12 },
                { tag: "quick reaction", current: "😮", kinds: "eeeeemr", width: 42 * 7 + 12 },
                { tag: "other reaction", current: "👍", kinds: "eeeeeemr", width: 348 },
            ]
        }
        function test_slots(data) {
            picker.currentReaction = data.current
            compare(picker.slots.map(s => s.kind[0]).join(""), data.kinds)
            compare(picker.popoverWidth, data.width)
            compare(picker.popoverHeight, 52)
            compare(picker.slots[0].emoji, "\u2764")
        }

        function test_choosing_data() {
            return [
                { tag: "emoji", current: "", slot: 1, picked: "😂" },
                { tag: "remove sends the current again", current: "👍", slot: 7, picked: "👍" },
            ]
        }
        function test_choosing(data) {
            picker.currentReaction = data.current
            picker.toggle()
            tryVerify(() => picker.open)
            picker.choose(picker.slots[data.slot])
            verify(!picker.open, "the pop-over closes first")
            compare(pickSpy.count, 1)
            compare(pickSpy.signalArguments[0][0], data.picked)
        }

        function test_moreDismissedPicksNothing() {
            let done = null
            picker.pickMore = function(cb) { done = cb }
            picker.choose({ kind: "more" })
            done("")
            compare(pickSpy.count, 0)
            done("🎉")
            compare(pickSpy.count, 1)
        }
    }
}
