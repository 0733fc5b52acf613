import QtQuick
import QtTest
import KorviChat

TestCase {
    name: "ConversationWidgets"
    when: windowShown
    width: 800; height: 600

    Component { id: tabLabel; TabLabel { text: "DM" } }
    Component { id: muteDialog; MuteDialog {} }
    Component { id: picker; MemberPickerDialog { askGroupName: true; title: "Tạo nhóm" } }
    Component {
        id: row
        ConversationRow { width: 340 }
    }
    Component { id: paneHeader; ChatPaneHeader { width: 600; height: 64 } }

    function conversationWith(sentAt, unread, muted) {
        return {
            id: "c1", name: "Lê Văn Minh", avatarUrl: "", type: 0, participants: null,
            lastMessage: { sentAt: sentAt, preview: "Nhớ mang theo bản kế hoạch." },
            unreadCount: unread, isLocked: false, isMuted: muted, isPinned: false
        }
    }
    // What the list hands a row.
    function rowOf(c, draft) {
        return { name: c.name, avatarUrl: c.avatarUrl, isLocked: c.isLocked, muted: c.isMuted,
                 isPinned: c.isPinned, unreadCount: c.unreadCount, preview: c.lastMessage.preview,
                 lastSentAt: c.lastMessage.sentAt, draft: draft || "" }
    }
    function findText(item, text) {
        if (item.text === text) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findText(item.children[i], text)
            if (found) return found
        }
        return null
    }

    function test_tabBadgeCapsAtNinetyNine_data() {
        return [
            { tag: "none", count: 0, shown: false, text: "" },
            { tag: "99", count: 99, shown: true, text: "99" },
            { tag: "100", count: 100, shown: true, text: "99+" },
        ]
    }
    function test_tabBadgeCapsAtNinetyNine(data) {
        const label = createTemporaryObject(tabLabel, this, { count: data.count })
        compare(label.showsBadge, data.shown)
        if (data.shown) verify(findText(label, data.text) !== null)
    }

    function test_rowTimeIsTodaysClockOrTheDate() {
        const today = new Date()
        today.setHours(9, 5, 0)
        const r = createTemporaryObject(row, this, rowOf(conversationWith(today, 0, false)))
        verify(findText(r, "09:05") !== null)
        compare(r.timeLabel(today), "09:05")
        compare(r.timeLabel(new Date(2024, 2, 3, 23, 59)), "03/03")
    }

    function test_rowShowsDraftInsteadOfPreviewAndGreyBadgeWhenMuted() {
        const r = createTemporaryObject(row, this,
                                        rowOf(conversationWith(new Date(), 100, true), "a\nb"))
        verify(findText(r, "a b") !== null)
        verify(findText(r, "Nhớ mang theo bản kế hoạch.") === null)
        const badge = findText(r, "99+")
        verify(badge !== null)
        compare(String(badge.parent.color), "#94a3b8")
    }

    // Sizes are pixels across the client: the chat header's name is drawn at 15 px.
    function test_chatHeaderNameIsFifteenPixels() {
        const header = createTemporaryObject(paneHeader, this,
                                             { conversation: conversationWith(new Date(), 0, false) })
        const title = findChild(header, "chatTitle")
        compare(title.text, "Lê Văn Minh")
        compare(title.fontInfo.pixelSize, 15)
    }

    function test_joinCodeLosesSpacesAndIsUpperCase() {
        compare(AppContext.formatSourceCode(" ab 12"), "AB12")
    }

    // A duration counts from the choice, however long the dialog stood open before it.
    function test_muteChoicesEndAfterTheirDurationOrNever() {
        const dialog = createTemporaryObject(muteDialog, this)
        const spy = createTemporaryObject(signalSpyComponent, this, { target: dialog, signalName: "chosen" })
        dialog.open()
        const shownBy = Date.now()
        tryCompare(dialog, "opened", true)
        tryVerify(() => Date.now() > shownBy)
        const before = Date.now()
        mouseClick(findText(dialog.contentItem, "Trong 1 giờ"))
        const after = Date.now()
        compare(spy.count, 1)
        const end = spy.signalArguments[0][0].getTime()
        verify(end >= before + 3600 * 1000 && end <= after + 3600 * 1000,
               "ends " + (end - before) + " ms after the choice")

        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(findText(dialog.contentItem, "Đến khi mở lại"))
        compare(spy.signalArguments[1][0].getUTCFullYear(), 9999)
    }

    function test_pickerAsksForANameAndForSomebody() {
        ShellTest.setIdentity("u1")
        const dialog = createTemporaryObject(picker, this)
        dialog.open()
        tryCompare(dialog, "opened", true)
        dialog.confirm()
        compare(dialog.errorText, "Vui lòng nhập tên nhóm")
        dialog.contentItem.children[0].children[0].text = "Dự án"
        dialog.confirm()
        compare(dialog.errorText, "Vui lòng chọn ít nhất một người")
        dialog.tap({ userId: "u2", displayName: "Minh", avatarUrl: "" })
        compare(dialog.errorText, "")
        const spy = createTemporaryObject(signalSpyComponent, this, { target: dialog, signalName: "picked" })
        dialog.confirm()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "Dự án")
        compare(spy.signalArguments[0][1][0].userId, "u2")
        ShellTest.setIdentity("")
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
