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
        readonly property string selectedKey: ""
        readonly property bool locked: false
        readonly property bool isGroup: false
        readonly property string currentMatchId: ""
        readonly property string flashedId: ""
        readonly property string pinnedKey: ""
        readonly property string searchQuery: ""
        readonly property var deliveryLine: null
        readonly property string deliveryKey: ""
        readonly property var chat: null
        function canSelect(m) { return !!m && !m.isDeleted }
        function hasFooter(m, own, lineId) { return false }
        function keepNewest() {}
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
    }
}
