import QtQuick
import QtTest
import KorviChat

// A list row whose marks go (a draft sent, a conversation read, unmuted, unpinned) leaves no
// room behind: it then looks as a row made without them. Shown rows, as the list's are.
Item {
    id: root
    width: 800
    height: 300

    Component {
        id: rowComponent
        ConversationRow { width: 340 }
    }

    TestCase {
        name: "ConversationRowMarks"
        when: windowShown

        readonly property var base: ({
            name: "Lê Văn Minh", avatarUrl: "", isLocked: false, muted: false, isPinned: false,
            unreadCount: 0, preview: "Nhớ mang theo bản kế hoạch.", lastSentAt: new Date(), draft: ""
        })
        function findText(item, text) {
            if (item.text === text) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findText(item.children[i], text)
                if (found) return found
            }
            return null
        }
        // Where a text sits and how wide it may be.
        function place(row, text) {
            const t = findText(row, text)
            return t.mapToItem(row, 0, 0).x + "," + t.width
        }

        function test_rowLosingAMarkMatchesAFreshRow_data() {
            return [
                { tag: "draft sent", from: { draft: "Nháp dở" }, to: { draft: "" } },
                { tag: "read", from: { unreadCount: 3, isPinned: true }, to: { unreadCount: 0, isPinned: true } },
                { tag: "unpinned", from: { unreadCount: 3, isPinned: true }, to: { unreadCount: 3, isPinned: false } },
                { tag: "unmuted and unlocked", from: { muted: true, isLocked: true }, to: { muted: false, isLocked: false } },
            ]
        }
        function test_rowLosingAMarkMatchesAFreshRow(data) {
            const fresh = createTemporaryObject(rowComponent, root, Object.assign({}, base, data.to))
            const changed = createTemporaryObject(rowComponent, root,
                                                  Object.assign({ y: 100 }, base, data.from))
            waitForRendering(changed)
            for (const key in data.to) changed[key] = data.to[key]
            for (const text of [base.name, base.preview])
                tryVerify(() => place(changed, text) === place(fresh, text), 5000,
                          text + ": " + place(changed, text) + " against " + place(fresh, text))
        }
    }
}
