import QtQuick
import QtQuick.Controls
import KorviChat

// The open conversation on the desktop: header or search bar, connection banner, pinned
// messages, the message list (newest at the bottom) with day chips, the typing line, the
// selection bar, and the composer or the locked bar. A new pane is built for every conversation;
// it may be built before it is given one (a spare), holding no view models until then.
Rectangle {
    id: pane
    objectName: "chatPane"
    property string conversationId
    property int topInset: 0
    property bool infoOpen: false
    signal infoToggleRequested()
    color: "#E7E9EC"

    ViewModelRef { id: chatRef; kind: "ChatVM"; keyed: true; key: pane.conversationId }
    ViewModelRef { id: selectionRef; kind: "MessageSelectionVM"; keyed: true; key: pane.conversationId }
    ViewModelRef { id: revealRef; kind: "RevealMessageVM"; keyed: true; key: pane.conversationId }
    ViewModelRef { id: receiptsRef; kind: "ReceiptsVM"; keyed: true; key: pane.conversationId }
    ViewModelRef { id: selectedRef; kind: "SelectedConversationVM" }
    readonly property var chat: chatRef.vm
    readonly property var selection: selectionRef.vm
    readonly property var conversation: chat ? chat.conversation : null
    readonly property bool locked: !!chat && chat.isLocked
    readonly property bool isGroup: !!conversation && conversation.type === ModelEnums.ConversationType.Group
    readonly property bool searching: !!chat && chat.isSearching
    property bool dragging: false
    // A spare made before any chat was shown builds two rows out of sight (see ChatMessageList).
    property bool warmRows: false
    property bool closing: false

    // The list's keys, read by the tests and the selection bar.
    readonly property string currentMatchId: messageArea.currentMatchId
    readonly property string selectedKey: messageArea.selectedKey
    readonly property string flashedId: messageArea.flashedId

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
    function openMenu(m, globalPoint) { messageArea.menuRegion.openAt(globalPoint, messageActions.menu(m)) }
    function toggleSelected(id, range) { shared.toggleSelected(id, range) }
    function openConversationWithUser(userId) {
        AppContext.conversationList.openDirect(userId).then(function(result) {
            if (pane.closing) return
            if (!result.ok) { pane.showError("Không mở được hội thoại, vui lòng thử lại"); return }
            if (selectedRef.vm) selectedRef.vm.set(result.conversation.id)
        })
    }

    function jumpToMessage(m) { messageArea.jumpToMessage(m) }
    function scrollPage(direction) { messageArea.scrollPage(direction) }
    function focusMessages() { messageArea.focusMessages() }
    // Ctrl+Up in an empty composer: the last own text message, when it can still be edited.
    function editLastOwn() {
        const m = chat ? chat.lastOwnMessage : null
        if (!m || m.type !== ModelEnums.MessageType.Text || m.isDeleted || m.sendStatus != null)
            return false
        startEdit(m)
        return true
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

    onSelectedKeyChanged: {
        if (selectedKey === "") return
        // The pane takes the keys, so that Escape clears the selection.
        pane.forceActiveFocus()
        if (searching) closeSearch()
    }
    ChatDraftKeeper {
        chat: pane.chat
        conversationId: pane.conversationId
        setText: function(value) { composer.setText(value) }
    }

    // The composer takes the keys once the pane has its conversation. A Timer, not
    // Qt.callLater: a pane can end before a queued call runs, which would then run in its
    // ended context.
    function focusWhenOpen() { if (conversationId !== "") focusLater.restart() }
    Timer { id: focusLater; interval: 0; onTriggered: composer.focusInput() }
    onConversationIdChanged: focusWhenOpen()
    Component.onCompleted: focusWhenOpen()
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

    ChatMessageList {
        id: messageArea
        anchors.top: pinnedBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: typingLine.top
        chat: pane.chat
        selection: pane.selection
        receipts: receiptsRef.vm
        reveal: revealRef.vm
        actions: pane
        closing: pane.closing
        warmRows: pane.warmRows
        escapeAction: function() {
            if (pane.searching && searchLoader.item) searchLoader.item.focusField()
            else if (composer.visible) composer.focusInput()
            else return false
            return true
        }

        DropOverlay {
            objectName: "dropOverlay"
            anchors.fill: parent
            visible: pane.dragging
        }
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
