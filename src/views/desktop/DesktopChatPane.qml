import QtQuick
import QtQuick.Controls
import KorviChat

// The open conversation on the desktop: header or search bar, connection banner, pinned
// messages, the message list (newest at the bottom) with day chips, the typing line, the
// selection bar, and the composer or the locked bar. A new pane is built for every conversation.
Rectangle {
    id: pane
    objectName: "chatPane"
    property string conversationId
    property int topInset: 0
    property bool infoOpen: false
    signal infoToggleRequested()
    color: "#E7E9EC"

    ViewModelRef { id: chatRef; kind: "ChatVM"; key: pane.conversationId }
    ViewModelRef { id: selectionRef; kind: "MessageSelectionVM"; key: pane.conversationId }
    ViewModelRef { id: revealRef; kind: "RevealMessageVM"; key: pane.conversationId }
    ViewModelRef { id: receiptsRef; kind: "ReceiptsVM"; key: pane.conversationId }
    ViewModelRef { id: selectedRef; kind: "SelectedConversationVM" }
    readonly property var chat: chatRef.vm
    readonly property var selection: selectionRef.vm
    readonly property var conversation: chat ? chat.conversation : null
    readonly property bool locked: !!chat && chat.isLocked
    readonly property bool isGroup: !!conversation && conversation.type === ModelEnums.ConversationType.Group
    readonly property bool searching: !!chat && chat.isSearching
    property bool dragging: false
    property bool closing: false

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
    readonly property var deliveryLine: receiptsRef.vm ? receiptsRef.vm.deliveryLine : null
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

    // ---------------------------------------------------------------- shared behaviour
    ChatViewShared {
        id: shared
        chat: pane.chat
        selection: pane.selection
        onErrorRaised: (text) => pane.showError(text)
        onComposerTextRequested: (text) => composer.setText(text)
    }
    MessageActions {
        id: messageActions
        chat: pane.chat
        selection: pane.selection
        reply: function(m) { pane.replyTo(m) }
        edit: function(m) { pane.startEdit(m) }
        details: function(m) { AppDialogs.showMessageDetails(m) }
        isOpen: function() { return !pane.closing }
    }

    function replyTo(m) {
        chat.setReply(m)
        composer.focusInput()
    }
    function startEdit(m) {
        chat.startEdit(m)
        composer.setText(m.content)
        composer.focusInput()
    }
    function sendDraft() {
        if (chat) shared.sendDraftFrom(composer.text)
    }
    function pickFiles() {
        if (!shared.warnIfUploading()) fileDialog.show()
    }
    function pickAndSendContact() { contactPicker.show() }
    function createPoll() { pollDialog.show() }
    function votePoll(m, optionIds) {
        chat.votePoll(m, optionIds).then(function(ok) {
            if (!ok) pane.showError("Không bình chọn được, vui lòng thử lại")
        })
    }
    function closePoll(m) {
        chat.closePoll(m).then(function(ok) {
            if (!ok) pane.showError("Không kết thúc được bình chọn, vui lòng thử lại")
        })
    }
    function showPollVoters(m) {
        votersDialog.show({ poll: m.poll, participants: conversation ? conversation.participants : [] })
    }
    function shareLocation() { locationPicker.show() }
    function openLocation(location) {
        if (!Places.openInMaps(location)) pane.showError("Không mở được bản đồ")
    }
    // The viewer of an attachment, full window over the home screen; pictures and videos open in
    // a gallery of the chat's media.
    function openAttachment(m) {
        const route = Attachments.viewerRoute(m, chat)
        const nav = NavigatorKey.navigator
        if (route.name && nav) nav.pushNamed(route.name, route.args)
    }
    // The viewers' forward and save entries act on one file of this chat's messages.
    Connections {
        target: Attachments
        function onForwardRequested(m) {
            if (m && m.conversationId === pane.conversationId) messageActions.forwardOne(m)
        }
        function onSaveToStorageRequested(m) {
            if (!m || m.conversationId !== pane.conversationId) return
            messageActions.saveToStorage(m, m.attachments.length > 0 ? m.attachments[0].id : undefined)
        }
    }
    function openMenu(m, globalPoint) { menuRegion.openAt(globalPoint, messageActions.menu(m)) }
    function toggleSelected(id, range) { shared.toggleSelected(id, range) }
    function openConversationWithUser(userId) {
        AppContext.conversationList.openDirect(userId).then(function(result) {
            if (pane.closing) return
            if (!result.ok) { pane.showError("Không mở được hội thoại, vui lòng thử lại"); return }
            if (selectedRef.vm) selectedRef.vm.set(result.conversation.id)
        })
    }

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
            if (tries < 100) waitTimer.schedule(function() { pane.jumpToMessage(m, tries + 1) })
            return
        }
        chat.locateMessage(m.id).then(function(index) {
            if (pane.closing) return
            if (index < 0) { pane.showError("Không tìm thấy tin nhắn này"); return }
            pane.flashedId = m.id
            // The jump wins over holding the unread divider in view.
            pane.holdAtDivider = false
            Qt.callLater(pane.scrollToMessage, index)
            flashTimer.restart()
        })
    }
    // The newest row grew or changed while on screen: keep its bottom edge at the bottom.
    function keepNewest() {
        if (list.atNewest && !scrollAnimation.running && !holdAtDivider) list.positionViewAtBeginning()
    }
    function scrollToLatest() {
        Qt.callLater(function() {
            pane.animateTo(list.contentYAtNewest(), 120)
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
    // Ctrl+Up in an empty composer: the last own text message, when it can still be edited.
    function editLastOwn() {
        const m = chat ? chat.lastOwnMessage : null
        if (!m || m.type !== ModelEnums.MessageType.Text || m.isDeleted || m.sendStatus != null)
            return false
        startEdit(m)
        return true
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
    // its menu, "+" its reactions, Escape back to the composer.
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
            if (searching && searchLoader.item) searchLoader.item.focusField()
            else if (composer.visible) composer.focusInput()
            else return
        } else {
            return
        }
        event.accepted = true
    }
    function openSearch() {
        if (!chat) return
        if (selection) selection.clear()
        chat.startSearch()
        Qt.callLater(function() { if (searchLoader.item) searchLoader.item.focusField() })
    }
    function closeSearch() {
        if (!chat) return
        if (searchLoader.item) searchLoader.item.clear()
        chat.stopSearch()
        composer.focusInput()
    }

    Binding { target: receiptsRef.vm; property: "isGroup"; value: pane.isGroup; when: !!receiptsRef.vm }
    Binding {
        target: receiptsRef.vm
        property: "lastOwnMessage"
        value: pane.chat ? pane.chat.lastOwnMessage : null
        when: !!receiptsRef.vm
    }

    // The pickers are built when first asked for, not with every pane.
    DialogLoader {
        id: fileDialog
        source: "AttachFilesDialog.qml"
    }
    Connections {
        target: fileDialog.item
        function onAccepted() {
            shared.addPendingFilePaths(UiText.localPathsOf(fileDialog.item.selectedFiles))
        }
    }
    DialogLoader {
        id: contactPicker
        source: "MemberPickerDialog.qml"
        properties: ({ title: "Gửi danh thiếp", confirmLabel: "Gửi", single: true })
        Connections {
            target: contactPicker.item
            function onPicked(groupName, members) {
                if (pane.closing || members.length === 0) return
                shared.sendContact(members[0].userId, members[0].displayName)
            }
        }
    }

    VoiceRecorder { id: voiceRecorder }
    DialogLoader {
        id: pollDialog
        source: "PollCreateDialog.qml"
        Connections {
            target: pollDialog.item
            function onCreated(question, options, allowMultiple) {
                if (pane.closing || !pane.chat) return
                pane.chat.createPoll(question, options, allowMultiple).then(function(ok) {
                    if (!ok) pane.showError("Không tạo được bình chọn, vui lòng thử lại")
                })
            }
        }
    }
    DialogLoader {
        id: votersDialog
        source: "PollVotersDialog.qml"
    }
    DialogLoader {
        id: locationPicker
        source: "LocationPickerDialog.qml"
        Connections {
            target: locationPicker.item
            function onPicked(location) {
                if (pane.closing || !pane.chat) return
                pane.chat.sendLocation(location).then(function(ok) {
                    if (!ok) pane.showError("Không gửi được vị trí, vui lòng thử lại")
                })
            }
        }
    }

    Timer { id: flashTimer; interval: 1500; onTriggered: pane.flashedId = "" }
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
        target: pane.chat
        function onStateChanged() { pane.followNewest() }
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
    // After the rows are laid out; a child of the pane, so it never fires into a pane that is gone.
    Timer {
        id: dividerLater
        interval: 0
        onTriggered: if (pane.holdAtDivider) pane.scrollToDivider()
    }
    Timer {
        id: settleLater
        interval: 0
        onTriggered: list.settle()
    }
    Timer {
        id: keepNewestLater
        interval: 0
        onTriggered: pane.keepNewest()
    }
    Connections {
        target: pane.chat ? pane.chat.messages : null
        function onCountChanged() { pane.checkPaging() }
    }
    // The current match moved to another result: scroll to it.
    readonly property int searchIndex: searching ? chat.searchCurrentIndex : -1
    onSearchIndexChanged: if (searchIndex >= 0) scrollToMessage(chat.currentMatchMessageIndex)
    onSelectedKeyChanged: {
        if (selectedKey === "") return
        // The pane takes the keys, so that Escape clears the selection.
        pane.forceActiveFocus()
        if (searching) closeSearch()
    }
    Connections {
        target: revealRef.vm
        function onMessageChanged() { pane.takeReveal() }
    }
    function takeReveal() {
        const r = revealRef.vm
        if (!r || !r.message) return
        // Read before clearing: the value still refers to the request's property.
        const m = { id: r.message.id }
        r.clear()
        Qt.callLater(pane.jumpToMessage, m)
    }

    // Drafts: the stored one goes into the field, also when it arrives after the pane opened (the
    // drafts finished loading) while the field is empty; the field is stored while not editing.
    function takeDraft() {
        // The chat's text is the field's: the field's own property may lag inside its change.
        if (!chat || !AppContext.drafts || chat.messageText !== "" || chat.editing) return
        const draft = AppContext.drafts.draft(conversationId)
        if (draft === "") return
        composer.setText(draft)
        chat.setMessageText(draft)
    }
    Connections {
        target: AppContext.drafts
        function onDraftsChanged() { pane.takeDraft() }
    }
    onChatChanged: takeDraft()
    readonly property string draftKey: chat && !chat.editing ? chat.messageText : "\u0000editing"
    onFirstUnreadIdChanged: {
        if (firstUnreadId === "") return
        holdAtDivider = true
        dividerLater.restart()
    }
    onDraftKeyChanged: {
        if (chat && !chat.editing && AppContext.drafts)
            AppContext.drafts.set(conversationId, chat.messageText)
    }
    readonly property bool editing: !!chat && !!chat.editing
    onEditingChanged: if (!editing && chat) composer.setText(chat.messageText)

    Component.onCompleted: {
        takeDraft()
        takeReveal()
        Qt.callLater(composer.focusInput)
    }
    Component.onDestruction: closing = true

    Shortcut {
        sequences: ["Ctrl+F", "Meta+F"]
        onActivated: pane.openSearch()
    }
    // The composer takes these keys itself while it has the focus.
    Shortcut {
        sequences: [StandardKey.MoveToPreviousPage]
        onActivated: pane.scrollPage(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextPage]
        onActivated: pane.scrollPage(1)
    }
    LiveAnnouncer { id: announcer }
    Keys.onEscapePressed: (event) => {
        if (selection && selection.count > 0) { selection.clear(); event.accepted = true }
        else event.accepted = false
    }

    // ---------------------------------------------------------------- layout
    Rectangle {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: pane.topInset + chatHeader.implicitHeight
        color: Theme.surface
        Item {
            anchors.fill: parent
            anchors.topMargin: pane.topInset
            ChatPaneHeader {
                id: chatHeader
                anchors.fill: parent
                visible: !pane.searching
                conversation: pane.conversation
                infoOpen: pane.infoOpen
                onSearchRequested: pane.openSearch()
                onInfoRequested: pane.infoToggleRequested()
            }
            Loader {
                id: searchLoader
                anchors.fill: parent
                active: pane.searching
                sourceComponent: ChatSearchBar {
                    chat: pane.chat
                    onCloseRequested: pane.closeSearch()
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    ConnectionBanner {
        id: banner
        // The conversation list's banner says it.
        announces: false
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        bannerState: AppContext.connectionBanner ? AppContext.connectionBanner.state : 0
    }

    PinnedMessagesBar {
        id: pinnedBar
        objectName: "pinnedBar"
        anchors.top: banner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        messages: pane.chat ? pane.chat.pinnedMessages : []
        canUnpin: !pane.locked
        onOpenRequested: (m) => pane.jumpToMessage(m)
        onUnpinRequested: (m) => messageActions.togglePin(m)
    }

    Item {
        id: messageArea
        anchors.top: pinnedBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: typingLine.top

        BusyIndicatorSmall {
            anchors.centerIn: parent
            visible: !!pane.chat && pane.chat.isLoading && list.count === 0
        }
        Text {
            anchors.centerIn: parent
            visible: !!pane.chat && !pane.chat.isLoading && !pane.conversation
            text: pane.chat ? pane.chat.error : ""
            color: Theme.textSecondary
            font.pixelSize: 14
        }

        ContextMenuRegion {
            id: menuRegion
            objectName: "chatMenuRegion"
            anchors.fill: parent
            visible: !!pane.conversation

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
                    if (activeFocus && !(currentItem && currentItem.activeFocus)) pane.focusMessages()
                }
                Keys.onPressed: (event) => pane.listKeyPressed(event)
                // Row 0 is the newest message, at the bottom: older pages go in above without
                // moving what is on screen.
                verticalLayoutDirection: ListView.BottomToTop
                model: ChatRowsModel { source: pane.chat ? pane.chat.messages : null }
                reuseItems: true
                cacheBuffer: 800
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: DesktopMessageRow { host: pane }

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
                onContentHeightChanged: if (pane.holdAtDivider) dividerLater.restart()
                onMovementStarted: pane.holdAtDivider = false
                onContentYChanged: {
                    Qt.callLater(settle)
                    pane.checkPaging()
                    dateChip.scrolled(distanceFromNewest())
                    const top = itemAtIndex(topIndex())
                    if (top && top.message) dateChip.label = UiText.dayLabelOf(top.message.sentAt)
                }
                onHeightChanged: {
                    if (pane.holdAtDivider) dividerLater.restart()
                    else if (atNewest) positionViewAtBeginning()
                    pane.checkPaging()
                }
            }
        }

        FloatingDateChip { id: dateChip }

        JumpToNewestButton {
            id: jumpButton
            objectName: "jumpToNewest"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            visible: !!pane.conversation && list.count > 0 && (!list.atNewest || pane.backToDivider)
            backToDivider: pane.backToDivider && list.atNewest
            below: list.below
            onClicked: pane.jumpPressed()
        }

        BusyIndicatorSmall {
            objectName: "olderSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 44
            width: 20
            height: 20
            visible: !!pane.chat && pane.chat.isLoadingOlder
        }

        DropOverlay {
            objectName: "dropOverlay"
            anchors.fill: parent
            visible: pane.dragging
        }
    }

    function checkPaging() {
        if (!chat || list.count === 0) return
        if (list.topIndex() >= list.count - 3) chat.requestOlderMessages()
    }

    Text {
        id: typingLine
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.bottom: selectionBar.top
        height: text === "" ? 0 : 22
        verticalAlignment: Text.AlignVCenter
        text: pane.chat ? pane.chat.typingText : ""
        font.pointSize: 12 * 0.75 * Theme.textScale
        font.italic: true
        color: Theme.textSecondary
    }

    SelectionBar {
        id: selectionBar
        objectName: "selectionBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        visible: pane.selectedKey !== ""
        height: visible ? implicitHeight : 0
        count: visible ? selectedMessages.length : 0
        readonly property var selectedMessages: pane.selectedKey !== "" ? shared.selectedMessages() : []
        actions: visible ? messageActions.selectionActions(selectedMessages) : []
        onCancelRequested: pane.selection.clear()
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: pane.searching ? 0 : pane.locked ? locked.implicitHeight : composer.height
        LockedBar {
            id: locked
            objectName: "lockedBar"
            anchors.fill: parent
            visible: pane.locked && !pane.searching
        }
        DesktopComposer {
            id: composer
            objectName: "composer"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: !pane.locked && !pane.searching
            chat: pane.chat
            conversationId: pane.conversationId
            mayRecord: function() { return !shared.warnIfUploading() }
            recorder: voiceRecorder
            onVoiceClipReady: (clip) => shared.sendVoiceClip(clip)
            onSendRequested: pane.sendDraft()
            onEditLastRequested: pane.editLastOwn()
            onPageRequested: (direction) => pane.scrollPage(direction)
            onMessagesRequested: pane.focusMessages()
            onPickFilesRequested: pane.pickFiles()
            pasteFiles: function() { return Attachments.pasteFiles(shared).offered }
            onPickContactRequested: pane.pickAndSendContact()
            onPollRequested: pane.createPoll()
            onLocationRequested: pane.shareLocation()
        }
    }

    // Files dropped anywhere on the pane, the composer included, go into the tray.
    DropArea {
        id: drop
        anchors.fill: parent
        enabled: !pane.locked
        onEntered: (drag) => {
            pane.dragging = drag.hasUrls
            drag.accepted = drag.hasUrls
        }
        onExited: pane.dragging = false
        onDropped: (dropEvent) => {
            pane.dragging = false
            if (!dropEvent.hasUrls) return
            shared.addPendingFilePaths(UiText.localPathsOf(dropEvent.urls))
            dropEvent.acceptProposedAction()
        }
    }
}
