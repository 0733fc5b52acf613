import QtQuick
import QtQuick.Controls
import KorviChat

// The messages of an open conversation, newest at the bottom, shared by the desktop chat pane
// and the single-pane chat page: paging, following the newest message, jumping to a message
// with its flash, the unread divider, the day chip and the jump button. It is the rows' host:
// what the rows ask to do goes to `actions` (the pane or the page).
Item {
    id: area
    property var chat: null
    property var selection: null
    property var receipts: null
    property var reveal: null
    // The host's row actions: openAttachment, openConversationWithUser, openLocation, openMenu,
    // replyTo, showPollVoters, toggleSelected, votePoll, closePoll.
    property var actions: null
    // Escape on a focused row outside a selection; answers whether the host took it.
    property var escapeAction: function() { return false }
    property bool closing: false
    readonly property alias view: list
    readonly property alias count: list.count

    readonly property var conversation: chat ? chat.conversation : null
    readonly property bool locked: !!chat && chat.isLocked
    readonly property bool isGroup: !!conversation && conversation.type === ModelEnums.ConversationType.Group
    readonly property bool searching: !!chat && chat.isSearching

    // Narrow keys over the chat state: a string only changes when its value does, so typing in
    // the composer does not touch the rows.
    readonly property string searchQuery: searching ? chat.searchQuery : ""
    readonly property string currentMatchId: {
        if (!searching || chat.currentMatchMessageIndex < 0) return ""
        const m = chat.messageAt(chat.currentMatchMessageIndex)
        return m ? m.id : ""
    }
    readonly property string pinnedKey: chat ? "," + chat.pinnedMessages.map(m => m.id).join(",") + "," : ""
    readonly property string selectedKey: selection && selection.count > 0
                                          ? "," + selection.selectedIds.join(",") + "," : ""
    readonly property var deliveryLine: receipts ? receipts.deliveryLine : null
    readonly property string deliveryKey: deliveryLine && deliveryLine.messageId ? deliveryLine.messageId : ""
    property string flashedId: ""
    // Where the reader stopped: the first message that was unread when the chat opened.
    readonly property string firstUnreadId: chat ? chat.firstUnreadId : ""
    // Set by a jump to the newest message while there is a divider: the next press goes back.
    property bool backToDivider: false
    // The view keeps the divider at its top while rows above it settle their heights, until the
    // reader moves.
    property bool holdAtDivider: false

    function canSelect(m) {
        return !!m && !m.isDeleted && m.type !== ModelEnums.MessageType.System && m.sendStatus == null
    }
    function hasFooter(m, own, lineId) {
        if (!m || !own) return false
        return m.sendStatus != null || (lineId !== "" && m.id === lineId)
    }
    function showError(text) { if (!closing) AppToast.show(text, { error: true }) }

    // ---------------------------------------------------------------- the rows' actions
    function openAttachment(m) { if (actions) actions.openAttachment(m) }
    function openConversationWithUser(userId) { if (actions) actions.openConversationWithUser(userId) }
    function openLocation(location) { if (actions) actions.openLocation(location) }
    function openMenu(m, globalPoint) { if (actions) actions.openMenu(m, globalPoint) }
    function replyTo(m) { if (actions) actions.replyTo(m) }
    function showPollVoters(m) { if (actions) actions.showPollVoters(m) }
    function toggleSelected(id, range) { if (actions) actions.toggleSelected(id, range) }
    function votePoll(m, optionIds) { if (actions) actions.votePoll(m, optionIds) }
    function closePoll(m) { if (actions) actions.closePoll(m) }

    // ---------------------------------------------------------------- scrolling
    // Scrolls to a loaded message (index in time order), its bottom edge at 0.4 from the bottom.
    function scrollToMessage(index) {
        if (index < 0 || !list.model) return
        const row = list.count - 1 - index
        if (row < 0) return
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Center)
        const item = list.itemAtIndex(row)
        let to = list.contentY
        if (item) to += (item.y + item.height - list.contentY) - list.height * 0.6
        // A far jump goes straight there: animating across rows never built moves the list's
        // origin under the animation, which then ends on empty space.
        if (Math.abs(to - from) > list.height * 2) { list.contentY = to; return }
        list.contentY = from
        animateTo(to, 180)
    }
    function animateTo(contentY, ms) {
        scrollAnimation.to = contentY
        scrollAnimation.duration = ms
        scrollAnimation.restart()
    }
    // Finds a message that may not be loaded yet, scrolls to it and flashes it.
    function jumpToMessage(m, attempt) {
        if (closing || !chat || !m) return
        const tries = attempt || 0
        if (chat.isLoading) {
            if (tries < 100) waitTimer.schedule(function() { area.jumpToMessage(m, tries + 1) })
            return
        }
        chat.locateMessage(m.id).then(function(index) {
            if (area.closing) return
            if (index < 0) { area.showError("Không tìm thấy tin nhắn này"); return }
            area.flashedId = m.id
            // The jump wins over holding the unread divider in view.
            area.holdAtDivider = false
            Qt.callLater(area.scrollToMessage, index)
            flashTimer.restart()
        })
    }
    // The newest row grew or changed while on screen: keep its bottom edge at the bottom.
    function keepNewest() {
        if (list.atNewest && !scrollAnimation.running && !holdAtDivider) list.positionViewAtBeginning()
    }
    function scrollToLatest() {
        Qt.callLater(function() {
            area.animateTo(list.contentYAtNewest(), 120)
            settleTimer.restart()
        })
    }
    // The unread divider at the top of the view, or the newest message when all of it fits.
    function scrollToDivider() {
        if (!chat || firstUnreadId === "") return
        let index = -1
        for (let i = list.count - 1; i >= 0 && index < 0; --i) {
            const m = chat.messageAt(i)
            if (m && m.id === firstUnreadId) index = i
        }
        if (index < 0) return
        const row = list.count - 1 - index
        // With the newest row at the bottom, End puts a row's top edge at the view's top.
        list.positionViewAtIndex(row, ListView.End)
        // Everything after it fits: the newest row stays at the bottom.
        if (list.distanceFromNewest() < 0) {
            list.positionViewAtBeginning()
            holdAtDivider = false
        }
        list.settle()
    }
    // A row changed its height while the divider is held at the top.
    function holdDivider() { dividerLater.restart() }
    function jumpPressed() {
        holdAtDivider = false
        if (jumpButton.backToDivider) {
            backToDivider = false
            // Straight there, held while the rows on the way settle their heights.
            holdAtDivider = true
            scrollToDivider()
            return
        }
        backToDivider = firstUnreadId !== ""
        scrollToLatest()
    }
    // Page Up and Page Down move the messages by most of a screen.
    function scrollPage(direction) {
        if (!list.model || list.count === 0) return
        scrollAnimation.stop()
        holdAtDivider = false
        const bottom = list.contentYAtNewest()
        const to = list.contentY + direction * list.height * 0.9
        list.contentY = Math.max(list.originY, Math.min(bottom, to))
    }
    // The keys move into the messages at the newest one on screen; the view follows the focus.
    function focusMessages() {
        if (!list.model || list.count === 0) return
        list.settle()
        focusRow(list.atNewest ? 0 : list.bottomIndex())
    }
    function focusRow(row) {
        holdAtDivider = false
        scrollAnimation.stop()
        list.currentIndex = Math.max(0, Math.min(list.count - 1, row))
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
        if (list.currentItem) list.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }
    // Keys of a focused message row: Up is the older one, Down the newer one, Menu or Shift+F10
    // its menu, "+" its reactions, Escape back to the host's field.
    function listKeyPressed(event) {
        const plain = event.modifiers === Qt.NoModifier
        const row = list.currentItem
        if (plain && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            focusRow(list.currentIndex + (event.key === Qt.Key_Up ? 1 : -1))
        } else if ((plain && event.key === Qt.Key_Menu)
                   || (event.modifiers === Qt.ShiftModifier && event.key === Qt.Key_F10)) {
            if (row && row.interactive && !(selection && selection.count > 0))
                openMenu(row.message, row.menuPoint())
        } else if (event.text === "+" && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
            if (row && !(selection && selection.count > 0)) row.openReactions()
        } else if (plain && event.key === Qt.Key_Escape && !(selection && selection.count > 0)) {
            if (!escapeAction()) return
        } else {
            return
        }
        event.accepted = true
    }
    function checkPaging() {
        if (!chat || list.count === 0) return
        if (list.topIndex() >= list.count - 3) chat.requestOlderMessages()
    }

    Timer { id: flashTimer; interval: 1500; onTriggered: area.flashedId = "" }
    Timer { id: settleTimer; interval: 180; onTriggered: list.positionViewAtBeginning() }
    Timer {
        id: waitTimer
        interval: 100
        property var next: null
        function schedule(f) { next = f; restart() }
        onTriggered: if (next) next()
    }
    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        easing.type: Easing.OutCubic
    }

    // ---------------------------------------------------------------- listeners
    property string newestId: ""
    Connections {
        target: area.chat
        function onStateChanged() { area.followNewest() }
    }
    function followNewest() {
        if (!chat) return
        const n = list.count
        const newest = n > 0 ? chat.messageAt(n - 1) : null
        const id = newest ? newest.id : ""
        // A newest row that only grows keeps its place through its own height change.
        if (id === newestId) return
        const wasEmpty = newestId === ""
        newestId = id
        // A new message ends the hold: the view follows it only from the bottom, as always.
        if (!wasEmpty) holdAtDivider = false
        if (!wasEmpty && newest && newest.senderId !== AppContext.session.userId)
            announcer.say(UiText.spokenMessage(newest, false))
        if (!wasEmpty && newest && newest.senderId === AppContext.session.userId) scrollToLatest()
        else if (list.atNewest) keepNewestLater.restart()
    }
    // After the rows are laid out; a child of the list, so it never fires into a list that is gone.
    Timer {
        id: dividerLater
        interval: 0
        onTriggered: if (area.holdAtDivider) area.scrollToDivider()
    }
    Timer {
        id: settleLater
        interval: 0
        onTriggered: list.settle()
    }
    Timer {
        id: keepNewestLater
        interval: 0
        onTriggered: area.keepNewest()
    }
    Connections {
        target: area.chat ? area.chat.messages : null
        function onCountChanged() { area.checkPaging() }
    }
    // The current match moved to another result: scroll to it.
    readonly property int searchIndex: searching ? chat.searchCurrentIndex : -1
    onSearchIndexChanged: if (searchIndex >= 0) scrollToMessage(chat.currentMatchMessageIndex)
    Connections {
        target: area.reveal
        function onMessageChanged() { area.takeReveal() }
    }
    function takeReveal() {
        const r = reveal
        if (!r || !r.message) return
        // Read before clearing: the value still refers to the request's property.
        const m = { id: r.message.id }
        r.clear()
        Qt.callLater(area.jumpToMessage, m)
    }
    onRevealChanged: takeReveal()
    onFirstUnreadIdChanged: {
        if (firstUnreadId === "") return
        holdAtDivider = true
        dividerLater.restart()
    }
    Component.onCompleted: takeReveal()
    Component.onDestruction: closing = true
    LiveAnnouncer { id: announcer }

    // ---------------------------------------------------------------- layout
    BusyIndicatorSmall {
        anchors.centerIn: parent
        visible: !!area.chat && area.chat.isLoading && list.count === 0
    }
    Text {
        anchors.centerIn: parent
        visible: !!area.chat && !area.chat.isLoading && !area.conversation
        text: area.chat ? area.chat.error : ""
        color: Theme.textSecondary
        font.pixelSize: 14
    }

    ContextMenuRegion {
        id: menuRegion
        objectName: "chatMenuRegion"
        anchors.fill: parent
        visible: !!area.conversation

        ListView {
            id: list
            objectName: "chatMessages"
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            clip: true
            // A stop of the Tab order: the keys land on a message row, never on the list.
            activeFocusOnTab: true
            keyNavigationEnabled: false
            Accessible.role: Accessible.List
            Accessible.name: "Tin nhắn"
            onActiveFocusChanged: if (activeFocus) Qt.callLater(enterIfBare)
            function enterIfBare() {
                if (activeFocus && !(currentItem && currentItem.activeFocus)) area.focusMessages()
            }
            Keys.onPressed: (event) => area.listKeyPressed(event)
            // Row 0 is the newest message, at the bottom: older pages go in above without
            // moving what is on screen.
            verticalLayoutDirection: ListView.BottomToTop
            model: ChatRowsModel { source: area.chat ? area.chat.messages : null }
            reuseItems: true
            cacheBuffer: 800
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: DesktopMessageRow { host: area }

            // contentY that shows row 0 at the bottom.
            function contentYAtNewest() {
                const saved = contentY
                positionViewAtBeginning()
                const y = contentY
                contentY = saved
                return y
            }
            // How far the newest message's bottom lies below the viewport's bottom.
            function distanceFromNewest() {
                const first = itemAtIndex(0)
                if (!first) return count > 0 ? 100000 : 0
                return first.y + first.height - (contentY + height)
            }
            // The largest row index on screen (the oldest message shown).
            function topIndex() {
                for (let dy = 1; dy < 40; dy += 6) {
                    const i = indexAt(width / 2, contentY + dy)
                    if (i >= 0) return i
                }
                return count - 1
            }
            // Whether the newest message is fully on screen; a shorter list (a taller
            // composer, the typing line) keeps it there.
            // It is read once the list has settled, not halfway through an insertion.
            property bool atNewest: true
            // Messages below the view's bottom edge.
            property int below: 0
            function settle() {
                atNewest = distanceFromNewest() < 2
                below = atNewest ? 0 : bottomIndex()
            }
            // The row index at the bottom edge: the rows before it are below the view.
            function bottomIndex() {
                for (let dy = 1; dy < 40; dy += 6) {
                    const i = indexAt(width / 2, contentY + height - dy)
                    if (i >= 0) return i
                }
                return 0
            }
            onCountChanged: settleLater.restart()
            onContentHeightChanged: if (area.holdAtDivider) dividerLater.restart()
            onMovementStarted: area.holdAtDivider = false
            onContentYChanged: {
                Qt.callLater(settle)
                area.checkPaging()
                dateChip.scrolled(distanceFromNewest())
                const top = itemAtIndex(topIndex())
                if (top && top.message) dateChip.label = UiText.dayLabelOf(top.message.sentAt)
            }
            onHeightChanged: {
                if (area.holdAtDivider) dividerLater.restart()
                else if (atNewest) positionViewAtBeginning()
                area.checkPaging()
            }
        }
    }
    readonly property alias menuRegion: menuRegion

    // Set on a list made before it has a chat (the home page's first spare pane): it builds two
    // rows of the usual kinds out of sight while the app is idle and lets them go, so the first
    // chat opened finds the rows' types set up in the engine and only makes its own rows.
    property bool warmRows: false
    property bool rowsWarmed: false
    Loader {
        active: area.warmRows && !area.chat && !area.rowsWarmed
        asynchronous: true
        visible: false
        sourceComponent: Column {
            width: 600
            DesktopMessageRow {
                width: parent.width
                host: area
                index: -1
                isOwn: false
                startsDay: true
                message: ({ id: "warm-text", type: ModelEnums.MessageType.Text, content: "Aa",
                            senderId: "", senderName: "A", senderAvatarUrl: "", sentAt: new Date(),
                            attachments: [], reactions: [], isEdited: false, isDeleted: false })
            }
            DesktopMessageRow {
                width: parent.width
                host: area
                index: -1
                isOwn: true
                startsDay: false
                message: ({ id: "warm-picture", type: ModelEnums.MessageType.Image, content: "",
                            senderId: "", senderName: "", senderAvatarUrl: "", sentAt: new Date(),
                            imageUrl: "", reactions: [], isEdited: false, isDeleted: false,
                            attachments: [{ id: "", fileName: "", contentType: "image/png", sizeBytes: 0 }] })
            }
        }
        // Let go after the event that finished them.
        onLoaded: warmedLater.start()
    }
    Timer {
        id: warmedLater
        interval: 0
        onTriggered: area.rowsWarmed = true
    }

    FloatingDateChip { id: dateChip }

    JumpToNewestButton {
        id: jumpButton
        objectName: "jumpToNewest"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        visible: !!area.conversation && list.count > 0 && (!list.atNewest || area.backToDivider)
        backToDivider: area.backToDivider && list.atNewest
        below: list.below
        onClicked: area.jumpPressed()
    }

    BusyIndicatorSmall {
        objectName: "olderSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 44
        width: 20
        height: 20
        visible: !!area.chat && area.chat.isLoadingOlder
    }
}
