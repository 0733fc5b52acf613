import QtQuick
import QtTest
import KorviChat

// The chat pane's row in a list that reuses its rows, as the pane does.
Item {
    id: root
    width: 600
    height: 300

    QtObject {
        id: paneStandIn
        property string selectedKey: ""
        readonly property bool locked: false
        readonly property bool isGroup: false
        readonly property string currentMatchId: ""
        property string flashedId: ""
        readonly property string pinnedKey: ""
        readonly property string searchQuery: ""
        readonly property var deliveryLine: null
        readonly property string deliveryKey: ""
        readonly property var chat: null
        function canSelect(m) { return !!m && !m.isDeleted }
        function hasFooter(m, own, lineId) { return false }
        function keepNewest() {}
        function toggleSelected(id, range) {}
    }
    ListModel { id: rows }
    ListView {
        id: list
        anchors.fill: parent
        reuseItems: true
        cacheBuffer: 0
        model: rows
        delegate: DesktopMessageRow { host: paneStandIn }
    }

    TestCase {
        name: "MessageRow"
        when: windowShown
        function cleanup() {
            paneStandIn.selectedKey = ""
            paneStandIn.flashedId = ""
            rows.clear()
        }

        function test_pooledRowClosesItsReactionPicker() {
            for (let i = 0; i < 40; ++i) {
                rows.append({ isOwn: false, startsDay: false, message: Fixtures.message({
                    id: "m" + i, conversationId: "c1", senderId: "u2", senderName: "Minh Lê",
                    content: "Tin " + i, type: 0, sentAt: "2026-03-04T02:05:00Z" }) })
            }
            // Not the current row, which the list keeps out of view rather than pooling.
            tryVerify(() => list.itemAtIndex(2) !== null)
            // The row's actions are built on the first hover or key that asks for them.
            const row = list.itemAtIndex(2)
            verify(!findChild(row, "hoverActions"))
            row.openReactions()
            const picker = findChild(row, "hoverActions").children[1]
            verify(picker.open)
            list.positionViewAtEnd()
            tryVerify(() => list.itemAtIndex(2) === null)
            verify(!picker.open, "a pooled row's reaction pop-over stays open")
        }

        // The selection's column and the highlight's ground are made on demand, yet slide and fade
        // as they did when every row had them.
        function test_checkColumnSlidesInAndHighlightFades() {
            for (let i = 0; i < 3; ++i) {
                rows.append({ isOwn: i === 1, startsDay: false, message: Fixtures.message({
                    id: "s" + i, conversationId: "c1", senderId: i === 1 ? "u1" : "u2",
                    senderName: "Minh Lê", content: "Tin " + i, type: 0, sentAt: "2026-03-04T02:05:00Z" }) })
            }
            tryVerify(() => list.itemAtIndex(1) !== null)
            const row = list.itemAtIndex(1)
            verify(!findChild(row, "selectionCheck"))

            paneStandIn.selectedKey = ",s1,"
            const column = findChild(row, "selectionCheck").parent
            verify(column.width < 40, "the column appears at its full width instead of sliding in")
            // Width and opacity animate side by side: the eased width can read as 40 a frame
            // before the opacity is at 1.
            tryCompare(column, "width", 40)
            tryCompare(column, "opacity", 1)
            // A row made while a selection exists shows the column at once.
            rows.insert(0, { isOwn: false, startsDay: false, message: Fixtures.message({
                id: "s9", conversationId: "c1", senderId: "u2", senderName: "Minh Lê",
                content: "Mới", type: 0, sentAt: "2026-03-04T02:06:00Z" }) })
            tryVerify(() => list.itemAtIndex(0) !== null && findChild(list.itemAtIndex(0), "selectionCheck") !== null)
            compare(findChild(list.itemAtIndex(0), "selectionCheck").parent.width, 40)
            paneStandIn.selectedKey = ""
            tryVerify(() => findChild(row, "selectionCheck") === null, 2000, "the column stays after the selection")

            paneStandIn.flashedId = "s1"
            const ground = findChild(row, "highlightGround")
            verify(ground.color.a < 0.25, "the highlight shows at once instead of fading in")
            tryVerify(() => Math.abs(ground.color.a - 0.25) < 0.01)
            paneStandIn.flashedId = ""
            tryVerify(() => findChild(row, "highlightGround") === null, 2000, "the ground stays after the flash")
        }
    }
}
