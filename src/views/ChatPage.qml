import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The single-pane chat page of one conversation (route "/chat", argument "conversation"): its
// header, the connection banner, pinned messages, the shared message list, the typing line, the
// selection bar, the composer with its emoji and attachment panels, the full gallery and the
// detail page. The back gesture first undoes what is open: an edit, a selection, a panel.
RoutePage {
    id: page
    objectName: "chatPage"
    readonly property var routeConversation: routeArgs && routeArgs.conversation ? routeArgs.conversation : null
    readonly property string conversationId: routeConversation && routeConversation.id ? String(routeConversation.id) : ""
    Accessible.role: Accessible.Pane
    Accessible.name: "Trò chuyện"

    ViewModelRef { id: chatRef; kind: "ChatVM"; key: page.conversationId }
    ViewModelRef { id: selectionRef; kind: "MessageSelectionVM"; key: page.conversationId }
    ViewModelRef { id: revealRef; kind: "RevealMessageVM"; key: page.conversationId }
    ViewModelRef { id: receiptsRef; kind: "ReceiptsVM"; key: page.conversationId }
    readonly property var chat: chatRef.vm
    readonly property var selection: selectionRef.vm
    readonly property var conversation: chat && chat.conversation ? chat.conversation : routeConversation
    readonly property bool locked: !!chat && chat.isLocked
    readonly property bool isGroup: !!conversation && conversation.type === ModelEnums.ConversationType.Group
    readonly property bool searching: !!chat && chat.isSearching
    readonly property bool selecting: messageList.selectedKey !== ""
    readonly property bool editing: !!chat && !!chat.editing
    readonly property bool uploading: !!chat && chat.uploadProgress !== null && chat.uploadProgress !== undefined
    readonly property alias messageList: messageList
    property bool closing: false

    // ---------------------------------------------------------------- input panels
    // "none", "emoji" or "attachments".
    property string inputPanel: "none"
    // The largest on-screen keyboard seen so far; 300 until one is.
    property real panelHeight: 300
    property real reservedHeight: 0
    readonly property real keyboardHeight: Qt.inputMethod.visible
                                          ? Qt.inputMethod.keyboardRectangle.height / Screen.devicePixelRatio : 0
    onKeyboardHeightChanged: {
        if (keyboardHeight > panelHeight) panelHeight = keyboardHeight
        if (reservedHeight > 0 && keyboardHeight >= reservedHeight - 1) releaseReservation()
    }
    Timer { id: reservationTimer; interval: 600; onTriggered: page.releaseReservation() }
    function releaseReservation() {
        reservationTimer.stop()
        reservedHeight = 0
    }
    function toggleEmoji() {
        if (inputPanel === "emoji") { backToKeyboard(); return }
        inputBar.input.focus = false
        page.forceActiveFocus()
        inputPanel = "emoji"
    }
    function toggleAttachments() {
        if (inputPanel === "attachments") { closePanel(); return }
        if (shared.warnIfUploading()) return
        inputBar.input.focus = false
        inputPanel = "attachments"
    }
    function backToKeyboard() {
        if (inputPanel === "none") return
        reservedHeight = panelHeight
        closePanel()
        inputBar.focusInput()
        reservationTimer.restart()
    }
    function closePanel() { inputPanel = "none" }
    function mayRecord() {
        if (shared.warnIfUploading()) return false
        closePanel()
        return true
    }
    // The back gesture: answers true when it undid something and the page stays.
    function handleBack() {
        if (editing) { chat.cancelEdit(); return true }
        if (selecting) { selection.clear(); return true }
        if (inputPanel === "attachments") {
            if (!attachmentLoader.item || !attachmentLoader.item.collapse()) closePanel()
            return true
        }
        if (inputPanel !== "none") { closePanel(); return true }
        return false
    }
    function back() {
        if (galleryLoader.active) { galleryLoader.item.back(); return }
        if (handleBack()) return
        const nav = NavigatorKey.navigator
        if (nav && nav.currentItem === page && nav.depth > 1) nav.pop()
    }

    function showError(text) { if (!closing) AppToast.show(text, { error: true }) }

    // ---------------------------------------------------------------- shared behaviour
    ChatViewShared {
        id: shared
        chat: page.chat
        selection: page.selection
        onErrorRaised: (text) => page.showError(text)
        onComposerTextRequested: (text) => inputBar.setText(text)
    }
    MessageActions {
        id: messageActions
        chat: page.chat
        selection: page.selection
        reply: function(m) { page.replyTo(m) }
        edit: function(m) { page.startEdit(m) }
        details: function(m) { AppDialogs.showMessageDetails(m) }
        isOpen: function() { return !page.closing }
    }
    ChatDraftKeeper {
        chat: page.chat
        conversationId: page.conversationId
        setText: function(value) { inputBar.setText(value) }
    }
    Binding { target: receiptsRef.vm; property: "isGroup"; value: page.isGroup; when: !!receiptsRef.vm }
    Binding {
        target: receiptsRef.vm
        property: "lastOwnMessage"
        value: page.chat ? page.chat.lastOwnMessage : null
        when: !!receiptsRef.vm
    }

    function replyTo(m) {
        chat.setReply(m)
        inputBar.focusInput()
    }
    function startEdit(m) {
        chat.startEdit(m)
        inputBar.setText(m.content)
        inputBar.focusInput()
    }
    function sendDraft() { if (chat) shared.sendDraftFrom(inputBar.text) }
    function pickFiles() {
        closePanel()
        if (!shared.warnIfUploading()) fileDialog.show()
    }
    function takePhoto() {
        if (shared.warnIfUploading()) return
        closePanel()
        cameraLoader.active = true
    }
    function sendPhotos(photos) {
        closePanel()
        if (photos && photos.length > 0) shared.sendMediaPaths(photos.map(p => p.photoId))
    }
    function openGallery() {
        closePanel()
        galleryLoader.active = true
    }
    function votePoll(m, optionIds) {
        chat.votePoll(m, optionIds).then(function(ok) {
            if (!ok) page.showError("Không bình chọn được, vui lòng thử lại")
        })
    }
    function closePoll(m) {
        chat.closePoll(m).then(function(ok) {
            if (!ok) page.showError("Không kết thúc được bình chọn, vui lòng thử lại")
        })
    }
    function showPollVoters(m) {
        votersDialog.show({ poll: m.poll, participants: conversation ? conversation.participants : [] })
    }
    function openLocation(location) {
        if (!Places.openInMaps(location)) page.showError("Không mở được bản đồ")
    }
    function openAttachment(m) {
        const route = Attachments.viewerRoute(m, chat)
        const nav = NavigatorKey.navigator
        if (route.name && nav) nav.pushNamed(route.name, route.args)
    }
    function openMenu(m, globalPoint) { messageList.menuRegion.openAt(globalPoint, messageActions.menu(m)) }
    function toggleSelected(id, range) { shared.toggleSelected(id, range) }
    function openConversationWithUser(userId) {
        AppContext.conversationList.openDirect(userId).then(function(result) {
            if (page.closing) return
            if (!result.ok) { page.showError("Không mở được hội thoại, vui lòng thử lại"); return }
            const nav = NavigatorKey.navigator
            if (nav) nav.pushNamed("/chat", { conversation: result.conversation })
        })
    }
    Connections {
        target: Attachments
        function onForwardRequested(m) {
            if (m && m.conversationId === page.conversationId) messageActions.forwardOne(m)
        }
        function onSaveToStorageRequested(m) {
            if (!m || m.conversationId !== page.conversationId) return
            messageActions.saveToStorage(m, m.attachments.length > 0 ? m.attachments[0].id : undefined)
        }
    }
    function openSearch() {
        if (!chat) return
        closePanel()
        if (selection) selection.clear()
        chat.startSearch()
        Qt.callLater(function() { if (searchLoader.item) searchLoader.item.focusField() })
    }
    function closeSearch() {
        if (!chat) return
        if (searchLoader.item) searchLoader.item.clear()
        chat.stopSearch()
        inputBar.focusInput()
    }
    function openDetails() {
        const nav = NavigatorKey.navigator
        if (!nav || !conversationId) return
        closePanel()
        const detail = detailComponent.createObject(null, { conversationId: page.conversationId })
        detail.routeName = "/chat/detail"
        detail.done = function(result) {
            if (page.closing) return
            if (result === "search") { page.openSearch(); return }
            if (result && revealRef.vm) revealRef.vm.set(result)
        }
        nav.push(detail)
    }
    Component { id: detailComponent; ChatDetailPage {} }

    onSelectingChanged: {
        if (!selecting) return
        closePanel()
        page.forceActiveFocus()
        if (searching) closeSearch()
    }
    Component.onCompleted: Qt.callLater(inputBar.focusInput)
    Component.onDestruction: {
        closing = true
        reservationTimer.stop()
    }

    Shortcut { sequences: ["Ctrl+F", "Meta+F"]; onActivated: page.openSearch() }
    Shortcut { sequences: [StandardKey.Back, "Alt+Left"]; onActivated: page.back() }
    Keys.onEscapePressed: page.back()

    // ---------------------------------------------------------------- dialogs
    DialogLoader { id: fileDialog; source: "AttachFilesDialog.qml" }
    Connections {
        target: fileDialog.item
        function onAccepted() { shared.addPendingFilePaths(UiText.localPathsOf(fileDialog.item.selectedFiles)) }
    }
    DialogLoader {
        id: contactPicker
        source: "MemberPickerDialog.qml"
        properties: ({ title: "Gửi danh thiếp", confirmLabel: "Gửi", single: true })
        Connections {
            target: contactPicker.item
            function onPicked(groupName, members) {
                if (page.closing || members.length === 0) return
                shared.sendContact(members[0].userId, members[0].displayName)
            }
        }
    }
    DialogLoader {
        id: pollDialog
        source: "PollCreateDialog.qml"
        Connections {
            target: pollDialog.item
            function onCreated(question, options, allowMultiple) {
                if (page.closing || !page.chat) return
                page.chat.createPoll(question, options, allowMultiple).then(function(ok) {
                    if (!ok) page.showError("Không tạo được bình chọn, vui lòng thử lại")
                })
            }
        }
    }
    DialogLoader { id: votersDialog; source: "PollVotersDialog.qml" }
    DialogLoader {
        id: locationPicker
        source: "LocationPickerDialog.qml"
        Connections {
            target: locationPicker.item
            function onPicked(location) {
                if (page.closing || !page.chat) return
                page.chat.sendLocation(location).then(function(ok) {
                    if (!ok) page.showError("Không gửi được vị trí, vui lòng thử lại")
                })
            }
        }
    }
    VoiceRecorder { id: voiceRecorder }

    // ---------------------------------------------------------------- layout
    background: Rectangle { color: "#E7E9EC" }

    Rectangle {
        id: header
        objectName: "chatPageHeader"
        anchors.top: parent.top
        width: parent.width
        // The window's drawn caption lies over the page's top, as a status bar would.
        height: 44 + DesktopWindow.captionHeight
        color: Theme.surface
        z: 2
        Item {
            id: headerBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 44
            // While messages are selected: close and the count.
            Row {
                visible: page.selecting
                anchors.fill: parent
                anchors.leftMargin: 4
                spacing: 8
                RoundIconButton {
                    objectName: "selectionClose"
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    tooltip: "Bỏ chọn"
                    onClicked: page.selection.clear()
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(24, countText.implicitWidth + 12)
                    height: 24
                    radius: 12
                    color: Theme.primary
                    Text {
                        id: countText
                        objectName: "chatPageSelectionCount"
                        anchors.centerIn: parent
                        text: page.selection ? page.selection.count : 0
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Đã chọn"
                    font.pixelSize: 15
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: countText.text + " đã chọn"
                }
            }
            Loader {
                id: searchLoader
                anchors.fill: parent
                active: page.searching && !page.selecting
                sourceComponent: ChatSearchBar {
                    chat: page.chat
                    onCloseRequested: page.closeSearch()
                }
            }
            Item {
                visible: !page.selecting && !page.searching
                anchors.fill: parent
                AppBackButton {
                    id: backButton
                    objectName: "chatPageBack"
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    pressAction: function() { page.back() }
                }
                UserAvatar {
                    id: avatar
                    anchors.left: backButton.right
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 17
                    imageUrl: page.conversation && page.conversation.avatarUrl ? String(page.conversation.avatarUrl) : ""
                    name: page.conversation ? String(page.conversation.name || "") : ""
                }
                Text {
                    objectName: "chatPageTitle"
                    anchors.left: avatar.right
                    anchors.leftMargin: 10
                    anchors.right: infoButton.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.conversation ? String(page.conversation.name || "") : ""
                    font.bold: true
                    font.pixelSize: 16
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                RoundIconButton {
                    id: infoButton
                    objectName: "chatPageInfo"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "info_outline"
                    iconSize: 22
                    iconColor: Theme.primaryDark
                    tooltip: "Thông tin hội thoại"
                    onClicked: page.openDetails()
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    ConnectionBanner {
        id: banner
        anchors.top: header.bottom
        width: parent.width
        bannerState: AppContext.connectionBanner ? AppContext.connectionBanner.state : 0
    }
    PinnedMessagesBar {
        id: pinnedBar
        objectName: "pinnedBar"
        anchors.top: banner.bottom
        width: parent.width
        messages: page.chat ? page.chat.pinnedMessages : []
        canUnpin: !page.locked
        onOpenRequested: (m) => messageList.jumpToMessage(m)
        onUnpinRequested: (m) => messageActions.togglePin(m)
    }

    ChatMessageList {
        id: messageList
        anchors.top: pinnedBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: typingLine.top
        chat: page.chat
        selection: page.selection
        receipts: receiptsRef.vm
        reveal: revealRef.vm
        actions: page
        closing: page.closing
        escapeAction: function() {
            if (page.searching && searchLoader.item) searchLoader.item.focusField()
            else if (inputBar.visible) inputBar.focusInput()
            else return false
            return true
        }
        // A tap on the messages takes the focus from the field and closes a panel.
        TapHandler {
            onTapped: {
                page.closePanel()
                if (inputBar.input.activeFocus) page.forceActiveFocus()
            }
        }
    }

    Text {
        id: typingLine
        objectName: "chatPageTyping"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.bottom: selectionBar.top
        height: text === "" ? 0 : 22
        verticalAlignment: Text.AlignVCenter
        text: page.chat ? page.chat.typingText : ""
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
        visible: height > 0
        height: page.selecting ? implicitHeight : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        count: page.selecting ? selectedMessages.length : 0
        readonly property var selectedMessages: page.selecting ? shared.selectedMessages() : []
        actions: page.selecting ? messageActions.selectionActions(selectedMessages) : []
        onCancelRequested: page.selection.clear()
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomArea.top
        height: page.searching ? 0 : page.locked ? lockedBar.implicitHeight : inputBar.height
        LockedBar {
            id: lockedBar
            objectName: "lockedBar"
            anchors.fill: parent
            visible: page.locked && !page.searching
        }
        ChatInputBar {
            id: inputBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: implicitHeight
            visible: !page.locked && !page.searching
            chat: page.chat
            conversationId: page.conversationId
            emojiOpen: page.inputPanel === "emoji"
            attachmentsOpen: page.inputPanel === "attachments"
            recorder: voiceRecorder
            mayRecord: function() { return page.mayRecord() }
            pasteFiles: function() { return Attachments.pasteFiles(shared).offered }
            onToggleEmojiRequested: page.toggleEmoji()
            onToggleAttachmentsRequested: page.toggleAttachments()
            onBackToKeyboardRequested: page.backToKeyboard()
            onSendRequested: page.sendDraft()
            onTakePhotoRequested: page.takePhoto()
            onPickFilesRequested: page.pickFiles()
            onVoiceClipReady: (clip) => shared.sendVoiceClip(clip)
            onRecordingChanged: if (recording) page.closePanel()
        }
    }

    // The emoji panel, or the room kept for the keyboard (or under the attachment sheet).
    Item {
        id: bottomArea
        objectName: "chatPageBottomArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: page.inputPanel === "emoji" && !page.searching ? page.panelHeight
                : Math.max(page.keyboardHeight,
                           page.inputPanel === "attachments" ? page.panelHeight : page.reservedHeight)
        Loader {
            anchors.fill: parent
            active: page.inputPanel === "emoji" && !page.searching
            sourceComponent: EmojiPanel {
                target: inputBar.input
                panelHeight: page.panelHeight
                changed: function(value) { inputBar.textEdited(value) }
            }
        }
    }

    Loader {
        id: attachmentLoader
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: item ? item.implicitHeight : 0
        z: 5
        active: page.inputPanel === "attachments"
        sourceComponent: AttachmentPanel {
            panelHeight: page.panelHeight
            availableHeight: page.height - DesktopWindow.captionHeight
            quickActions: [
                { icon: "photo_library", label: "Thư viện", onTap: function() { page.openGallery() } },
                { icon: "insert_drive_file", label: "File", onTap: function() { page.pickFiles() } },
                { icon: "contact_card", label: "Danh thiếp", onTap: function() { page.closePanel(); contactPicker.show() } },
                { icon: "poll", label: "Bình chọn", onTap: function() { page.closePanel(); pollDialog.show() } },
                { icon: "location_on", label: "Vị trí", onTap: function() { page.closePanel(); locationPicker.show() } }
            ]
            onSendRequested: (photos) => page.sendPhotos(photos)
            onGalleryRequested: page.openGallery()
            onCloseRequested: page.closePanel()
            onPreviewRequested: (photo, thumb) => assetPreview.open(photo, thumb)
            onPreviewEnded: assetPreview.close()
        }
    }
    Loader {
        id: galleryLoader
        anchors.fill: parent
        z: 6
        active: false
        onLoaded: item.forceActiveFocus()
        anchors.topMargin: DesktopWindow.captionHeight
        sourceComponent: GalleryView {
            onFinished: (photos) => { galleryLoader.active = false; page.sendPhotos(photos) }
            onCancelled: galleryLoader.active = false
            onPreviewRequested: (photo, thumb) => assetPreview.open(photo, thumb)
            onPreviewEnded: assetPreview.close()
        }
    }
    Loader {
        id: cameraLoader
        anchors.fill: parent
        z: 6
        active: false
        sourceComponent: CameraCapture {
            onCaptured: (path) => { cameraLoader.active = false; shared.sendFilePaths([path]) }
            onCancelled: cameraLoader.active = false
            onFailed: {
                cameraLoader.active = false
                page.showError("Không mở được camera, hãy kiểm tra quyền truy cập camera")
            }
        }
    }
    AssetPreview {
        id: assetPreview
        anchors.fill: parent
        z: 10
    }
}
