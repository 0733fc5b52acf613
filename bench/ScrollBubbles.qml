import QtQuick
import KorviChat

// The chat pane's message list over a long history: the same rows, model and reuse as
// DesktopChatPane, with a stand-in for the pane the rows read (nothing selected, searched,
// pinned or locked).
Window {
    width: 1280; height: 800; visible: true
    color: "#E7E9EC"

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
        function canSelect(m) {
            return !!m && !m.isDeleted && m.type !== ModelEnums.MessageType.System && m.sendStatus == null
        }
        function hasFooter(m, own, lineId) {
            if (!m || !own) return false
            return m.sendStatus != null || (lineId !== "" && m.id === lineId)
        }
        function keepNewest() {}
        function toggleSelected(id, range) {}
        function replyTo(m) {}
        function openMenu(m, globalPoint) {}
        function openConversationWithUser(userId) {}
    }

    ListView {
        objectName: "scrollList"
        x: parent.width - width
        width: 884
        height: parent.height
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: ChatRowsModel { source: benchMessages }
        reuseItems: true
        cacheBuffer: 800
        delegate: DesktopMessageRow { host: paneStandIn }
    }
}
