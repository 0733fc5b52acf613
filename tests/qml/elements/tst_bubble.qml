import QtQuick
import QtTest
import KorviChat

Item {
    id: root
    width: 800
    height: 900

    Component {
        id: bubbleComponent
        MessageBubble { width: 700; currentUserId: "me" }
    }

    TestCase {
        name: "Bubble"
        when: windowShown

        function msg(extra) {
            return Fixtures.message(Object.assign({
                id: "m1", conversationId: "c1", senderId: "u2", senderName: "Minh Lê",
                content: "", type: 0, sentAt: "2026-03-04T02:05:00Z"
            }, extra))
        }
        function make(message, props) {
            const bubble = createTemporaryObject(bubbleComponent, root,
                                                 Object.assign({ message: message }, props || {}))
            verify(bubble)
            return bubble
        }
        function shown(bubble, name) {
            const item = findChild(bubble, name)
            return !!item && item.visible
        }

        readonly property var pdf: ({ id: "a1", fileName: "bao-cao.pdf", contentType: "application/pdf", url: "files/a1", sizeBytes: 2048 })
        readonly property var photo: ({ id: "p1", fileName: "anh.png", contentType: "image/png", url: "file:///nowhere/anh.png", sizeBytes: 10 })

        // What each kind of message shows.
        function test_contentByKind_data() {
            const poll = { question: "Đi đâu?", allowMultiple: false, isClosed: false,
                           options: [{ id: "o1", text: "Biển", voterIds: ["me"] }, { id: "o2", text: "Núi", voterIds: [] }] }
            const photos = n => Array.from({ length: n }, (_, i) => ({ id: "p" + i, fileName: "p" + i + ".jpg", contentType: "image/jpeg", url: "file:///nowhere/p" + i + ".jpg" }))
            return [
                { tag: "text", m: { content: "Chào" }, kind: "text", tinted: false },
                { tag: "empty text shows only time", m: { content: "" }, kind: "none" },
                { tag: "pdf with caption", m: { type: 2, attachments: [pdf], payload: JSON.stringify({ caption: "Xem nhé" }) }, kind: "file", caption: true },
                { tag: "picture", m: { type: 1, attachments: [photo] }, kind: "picture" },
                { tag: "album", m: { type: 1, attachments: photos(4) }, kind: "album" },
                { tag: "voice beats video type", m: { type: 2, attachments: [{ id: "v", fileName: "voice.mp4", contentType: "video/mp4", url: "x", durationMs: 7000 }] }, kind: "voice" },
                { tag: "video", m: { type: 2, attachments: [{ id: "v", fileName: "clip.mov", contentType: "application/octet-stream", url: "x" }] }, kind: "video" },
                { tag: "contact", own: true, m: { type: 4, payload: JSON.stringify({ userId: "u9", displayName: "Hà", department: "" }) }, kind: "contact", tinted: false, contactButton: true },
                { tag: "own contact card of self", m: { type: 4, payload: JSON.stringify({ userId: "me", displayName: "Tôi" }) }, kind: "contact", contactButton: false },
                { tag: "location", m: { type: 5, payload: JSON.stringify({ latitude: 10.7, longitude: 106.7 }) }, kind: "location", mapsButton: true },
                { tag: "poll", own: true, m: { type: 6, poll: poll }, kind: "poll", tinted: false },
                { tag: "own text is tinted", own: true, m: { content: "Ok" }, kind: "text", tinted: true },
            ]
        }
        function test_contentByKind(data) {
            const b = make(msg(data.m), { own: !!data.own })
            compare(b.bodyKind, data.kind)
            compare(shown(b, "body"), data.kind !== "none")
            compare(shown(b, "caption"), !!data.caption)
            compare(shown(b, "mapsButton"), !!data.mapsButton)
            compare(shown(b, "messageContactButton"), !!data.contactButton)
            compare(shown(b, "senderName"), !data.own)
            compare(shown(b, "senderAvatar"), !data.own)
            compare(findChild(b, "timeText").text, Qt.formatTime(new Date("2026-03-04T02:05:00Z"), "HH:mm"))
            if (data.tinted !== undefined) {
                compare(b.tinted, data.tinted)
                compare(String(b.bubbleItem.color), data.tinted ? "#dbe9ff" : "#ffffff")
                compare(String(b.bubbleItem.border.color), data.tinted ? "#c6daf7" : "#dce2ea")
            }
        }

        function test_marks_data() {
            return [
                { tag: "edited", m: { content: "a", isEdited: true }, time: " - đã sửa", underline: true },
                { tag: "edited without details action", m: { content: "a", isEdited: true }, props: { canShowDetails: false }, time: " - đã sửa", underline: false },
                { tag: "deleted never shows edited", m: { content: "a", isEdited: true, isDeleted: true }, time: "", deleted: true },
                { tag: "pinned", m: { content: "a" }, props: { pinned: true }, time: "" },
            ]
        }
        function test_marks(data) {
            const b = make(msg(data.m), data.props)
            const time = findChild(b, "timeText")
            verify(time.text.endsWith(data.time) && time.text.length === 5 + data.time.length, time.text)
            compare(time.font.underline, !!data.underline)
            compare(shown(b, "deletedMark"), !!data.deleted)
            compare(shown(b, "body"), !data.deleted)
        }

        function test_deletedShowsNoReactions() {
            const reactions = [{ emoji: "👍", count: 2, hasReacted: true }]
            const live = make(msg({ content: "a", reactions: reactions }))
            verify(shown(live, "reactions"))
            compare(findChild(live, "reactionChip").border.color, Theme.primary)
            const gone = make(msg({ content: "a", reactions: reactions, isDeleted: true }))
            verify(!shown(gone, "reactions"))
            compare(String(gone.bubbleItem.color), "#00000000")
        }

        function test_replyQuote() {
            const b = make(msg({ content: "Đúng", replyToMessageId: "m0", replyToSenderName: "Lan", replyToContent: "" }))
            verify(shown(b, "replyQuote"))
            compare(findChild(b, "quotedText").text, "File đính kèm")
            const plain = make(msg({ content: "x" }))
            verify(!shown(plain, "replyQuote"))
        }

        function test_systemMessage_data() {
            return [
                { tag: "own", own: true, who: "Bạn" },
                { tag: "others", own: false, who: "Minh Lê" },
            ]
        }
        function test_systemMessage(data) {
            const b = make(msg({ type: 3, content: "đã đổi tên nhóm" }), { own: data.own })
            verify(b.isSystem)
            compare(findChild(b, "systemText").text, "<b>" + data.who + "</b> đã đổi tên nhóm")
            verify(!shown(b, "senderAvatar"))
            verify(!shown(b, "bubble"))
        }

        function test_searchMarksInText() {
            const b = make(msg({ content: "Gặp anh Đặng chiều nay" }), { searchQuery: "dang" })
            const body = findChild(b, "body").item
            verify(body.marked)
            verify(body.text.indexOf(">Đặng</span>") > 0)
        }

        function test_albumLayout_data() {
            return [
                { tag: "4: 2 × 2", n: 4, columns: 2, tiles: 4, more: 0, lastRowWidth: -1 },
                { tag: "5: 3 then 2 wider", n: 5, columns: 3, tiles: 5, more: 0, lastRowWidth: (300 - 2) / 2 },
                { tag: "12: 9 and +3", n: 12, columns: 3, tiles: 9, more: 3, lastRowWidth: -1 },
            ]
        }
        function test_albumLayout(data) {
            const list = Array.from({ length: data.n }, (_, i) => ({ id: "p" + i, fileName: "p" + i + ".jpg", contentType: "image/jpeg", url: "file:///nowhere/p" + i + ".jpg" }))
            const b = make(msg({ type: 1, attachments: list }))
            const grid = findChild(b, "body").item
            compare(grid.columns, data.columns)
            compare(grid.shown, data.tiles)
            compare(grid.hidden, data.more)
            compare(grid.tile, (300 - 2 * (data.columns - 1)) / data.columns)
            if (data.lastRowWidth > 0) compare(grid.tileRect(data.tiles - 1).width, data.lastRowWidth)
            const more = findChild(grid, "moreTile")
            if (data.more > 0) {
                let last = null
                for (let i = 0; i < grid.children.length; ++i) {
                    const t = findChild(grid.children[i], "moreTile")
                    if (t && t.visible) last = t
                }
                verify(last)
                compare(last.children[0].text, "+" + data.more)
            }
        }

        function test_pictureFailureFallsBackToFileRow() {
            const b = make(msg({ type: 1, attachments: [photo] }))
            const body = findChild(b, "body").item
            tryVerify(() => body.failed, 15000)
            compare(findChild(b, "fileName").plainText, "anh.png")
            verify(findChild(b, "fileName").visible)
            verify(body.implicitHeight >= 40)
        }

        function test_pictureLoadsAtShownWidth() {
            const url = Fixtures.picture("wide", 600, 300, "#3366cc")
            const b = make(msg({ type: 1, attachments: [{ id: "p", fileName: "wide.png", contentType: "image/png", url: url }] }),
                           { maxWidth: 280 })
            const body = findChild(b, "body").item
            tryVerify(() => body.implicitHeight !== 160, 15000)
            compare(body.implicitWidth, 272)
            compare(body.implicitHeight, 136)
            // The file row stands in only for a picture that failed.
            compare(findChild(b, "fileName"), null)
        }

        function test_deliveryLine_data() {
            return [
                { tag: "sending", m: { content: "a", sendStatus: "sending" }, mode: "sending" },
                { tag: "failed", m: { content: "a", sendStatus: "failed" }, mode: "failed" },
                { tag: "seen in group", m: { content: "a" }, stage: DeliveryStages.DeliveryStage.Seen, label: "3 người đã xem", mode: "delivered" },
            ]
        }
        function test_deliveryLine(data) {
            const b = make(msg(data.m), { own: true, showDeliveryStatus: true,
                                          deliveryStage: data.stage || 0, deliveryLabel: data.label || "" })
            const line = findChild(b, "retryLink").parent.parent
            compare(line.mode, data.mode)
            compare(shown(b, "retryLink"), data.mode === "failed")
            compare(shown(b, "discardLink"), data.mode === "failed")
            if (data.label) compare(findChild(b, "deliveryLabel").text, data.label)
        }

        // A bubble that changes message or marks (an edit, a delete, a row reused for another
        // message) looks as one made for where it ends: parts that went leave no room behind.
        function test_changedBubbleMatchesAFreshOne_data() {
            const longText = "Em gửi lại bản kế hoạch tuần này, anh chị xem giúp em phần số liệu ở trang 3 nhé."
            const reply = { replyToMessageId: "m0", replyToSenderName: "Lan Trần", replyToContent: longText }
            return [
                { tag: "reply to plain", from: Object.assign({ content: "👍" }, reply), to: { content: "👍" } },
                { tag: "text deleted", from: { content: longText }, to: { content: "…", isDeleted: true } },
                { tag: "caption gone", from: { type: 2, attachments: [pdf], payload: JSON.stringify({ caption: longText }) }, to: { content: "Ok" } },
                { tag: "location to text", from: { type: 5, payload: JSON.stringify({ latitude: 10.7, longitude: 106.7 }) }, to: { content: "Ok" } },
                { tag: "contact to text", from: { type: 4, payload: JSON.stringify({ userId: "u9", displayName: "Hà" }) }, to: { content: "Ok" } },
            ]
        }
        function test_changedBubbleMatchesAFreshOne(data) {
            const fresh = make(msg(data.to), { canOpenContact: true })
            const changed = make(msg(data.from), { canOpenContact: true })
            waitForRendering(changed)
            changed.message = msg(data.to)
            tryCompare(changed, "implicitHeight", fresh.implicitHeight)
            compare(changed.implicitWidth, fresh.implicitWidth)
        }

        SignalSpy { id: retrySpy; signalName: "retryRequested" }
        SignalSpy { id: discardSpy; signalName: "discardRequested" }
        function test_failedOffersRetryAndDiscard() {
            const b = make(msg({ content: "a", sendStatus: "failed" }), { own: true, showDeliveryStatus: true })
            retrySpy.target = b
            discardSpy.target = b
            retrySpy.clear()
            discardSpy.clear()
            mouseClick(findChild(b, "retryLink"))
            compare(retrySpy.count, 1)
            compare(discardSpy.count, 0)
            mouseClick(findChild(b, "discardLink"))
            compare(discardSpy.count, 1)
        }
    }
}
