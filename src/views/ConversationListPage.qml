import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// "TIN NHẮN": the conversations in a direct tab and a group tab, a search mode over both, and
// the ways to start a group. It renders the conversation list view model and calls it.
Page {
    id: page
    objectName: "conversationListPage"
    // Given by the desktop home: opening calls it instead of pushing "/chat".
    property var openCallback: null
    property string selectedId: ""
    property string revealId: ""
    // Given by the desktop home: shows a message found by the search over every message.
    property var showMessageCallback: null

    readonly property var vm: AppContext.conversationList
    property bool searchMode: false
    property int hoveredTab: -1
    property int onlineRevision: 0
    property int draftsRevision: 0
    readonly property alias currentTab: tabs.currentIndex
    // The search over every message ("Tìm tin nhắn"): open while its field or filters are used.
    ViewModelRef { id: messageSearchRef; kind: "MessageSearchVM" }
    readonly property var messageSearch: messageSearchRef.vm
    property bool messageSearchOpen: false
    readonly property bool messageResultsShown: !searchMode && messageSearchOpen
    function closeMessageSearch() {
        messageField.text = ""
        if (messageSearch) messageSearch.clear()
        messageSearchOpen = false
    }

    background: Rectangle { color: Theme.surface }

    // The search over every message is built after the first frame, or when first opened.
    FirstFrameWatch { id: firstFrame; target: page.Window.window }
    readonly property alias firstFrameShown: firstFrame.shown

    Component.onCompleted: Qt.callLater(function() { if (page.vm) page.vm.reload(false) })

    Connections {
        target: AppContext.onlineUsers
        function onStateChanged() { page.onlineRevision++ }
    }
    Connections {
        target: AppContext.drafts
        function onDraftsChanged() { page.draftsRevision++ }
    }
    property string _previousReveal: ""
    onRevealIdChanged: {
        if (revealId === _previousReveal) return
        _previousReveal = revealId
        const c = vm && revealId !== "" ? vm.conversation(revealId) : null
        if (c) tabs.currentIndex = c.type === ModelEnums.ConversationType.Group ? 1 : 0
    }

    // Whether the other person of a direct conversation is online.
    function isOnlineIn(type, participantIds) {
        page.onlineRevision  // re-evaluated when the online set changes
        if (!AppContext.onlineUsers || type !== ModelEnums.ConversationType.Direct
                || !participantIds)
            return false
        for (let i = 0; i < participantIds.length; ++i) {
            if (participantIds[i] !== AppContext.session.userId)
                return AppContext.onlineUsers.isOnline(participantIds[i])
        }
        return false
    }
    function draftOf(id) {
        page.draftsRevision
        return AppContext.drafts ? AppContext.drafts.draft(id) : ""
    }
    function toast(result) {
        if (!result.ok) AppToast.show(result.error, { error: true })
    }

    function open(conversation) {
        vm.markRead(conversation.id)
        if (openCallback) openCallback(conversation)
        else if (NavigatorKey.navigator) NavigatorKey.navigator.pushNamed("/chat", { conversation: conversation })
    }
    function togglePin(conversation) {
        const id = conversation.id
        const pinned = conversation.isPinned
        const go = function() { page.vm.pin(id, !pinned).then(page.toast) }
        if (!pinned) { go(); return }
        AppDialogs.showAppConfirm("Bỏ ghim", "Bỏ ghim hội thoại này?").then(function(ok) {
            if (ok) go()
        })
    }
    function toggleMute(conversation) {
        if (conversation.isMuted) { vm.mute(conversation.id, null).then(page.toast); return }
        muteDialog.conversationId = conversation.id
        muteDialog.show()
    }
    function confirmDelete(conversation) {
        const id = conversation.id
        AppDialogs.showAppConfirm("Xoá",
            "Các tin nhắn hiện có trong \"" + conversation.name + "\" sẽ bị xoá ở phía bạn.",
            { title: "Xoá hội thoại", danger: true }).then(function(ok) {
                if (ok) page.vm.hide(id).then(page.toast)
            })
    }
    function menuFor(conversation) {
        return [
            { icon: "pin", label: conversation.isPinned ? "Bỏ ghim" : "Ghim hội thoại",
              action: function() { page.togglePin(conversation) } },
            conversation.isMuted
                ? { icon: "notifications", label: "Bật thông báo",
                    action: function() { page.toggleMute(conversation) } }
                : { icon: "notifications_off", label: "Tắt thông báo",
                    action: function() { page.toggleMute(conversation) } },
            { icon: "delete_outline", label: "Xoá hội thoại", color: Theme.danger,
              action: function() { page.confirmDelete(conversation) } }
        ]
    }
    function openSearch(text) {
        searchMode = true
        searchField.text = text
        searchField.forceActiveFocus()
    }
    function closeSearch() {
        searchField.text = ""
        vm.search("")
        searchMode = false
    }

    // The dialogs are built the first time they are asked for, not with the page.
    DialogLoader {
        id: muteDialog
        source: "MuteDialog.qml"
        property string conversationId
        Connections {
            target: muteDialog.item
            function onChosen(end) { page.vm.mute(muteDialog.conversationId, end).then(page.toast) }
        }
    }
    DialogLoader {
        id: joinDialog
        source: "JoinSourceDialog.qml"
        Connections {
            target: joinDialog.item
            function onSubmitted(sourceType, sourceCode) {
                page.vm.join(sourceType, sourceCode).then(function(answer) {
                    if (answer.ok) page.open(answer.conversation)
                    else AppToast.show(answer.error, { error: true })
                })
            }
        }
    }
    DialogLoader {
        id: pickerDialog
        source: "MemberPickerDialog.qml"
        properties: ({ title: "Tạo nhóm", confirmLabel: "Tạo nhóm", askGroupName: true })
        Connections {
            target: pickerDialog.item
            function onPicked(groupName, members) {
                const ids = members.map(function(m) { return m.userId })
                page.vm.create(groupName, ids).then(function(answer) {
                    if (answer.ok) page.open(answer.conversation)
                    else AppToast.show("Không tạo được nhóm, vui lòng thử lại", { error: true })
                })
            }
        }
    }

    header: Rectangle {
        implicitHeight: column.implicitHeight
        color: Theme.surface
        Column {
            id: column
            width: parent.width
            Item {
                width: parent.width
                height: 52
                visible: !page.searchMode
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "TIN NHẮN"
                    font.family: Theme.titleFontFamily
                    font.pixelSize: 20
                    font.bold: true
                    font.letterSpacing: 0.3
                    color: Theme.primary
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    HoverIconButton {
                        iconName: "search"; tooltip: "Tìm kiếm"
                        onClicked: page.openSearch("")
                    }
                    HoverIconButton {
                        iconName: "group_add"; tooltip: "Tạo nhóm"
                        onClicked: pickerDialog.show()
                    }
                    HoverIconButton {
                        iconName: "tag"; tooltip: "Tham gia nhóm trao đổi"
                        onClicked: joinDialog.show()
                    }
                }
            }
            Item {
                width: parent.width
                height: 52
                visible: page.searchMode
                AppBackButton {
                    id: back
                    anchors.left: parent.left
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    pressAction: function() { page.closeSearch() }
                }
                TextField {
                    id: searchField
                    anchors.left: back.right
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "Tìm hội thoại..."
                    Accessible.name: "Tìm hội thoại"
                    font.pixelSize: 14
                    onTextChanged: if (page.vm) page.vm.search(text)
                }
            }
            Item {
                width: parent.width
                height: 44
                visible: !page.searchMode
                TextField {
                    id: messageField
                    objectName: "messageSearchField"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 2
                    anchors.bottomMargin: 6
                    leftPadding: 36
                    rightPadding: clearMessages.visible ? 36 : 12
                    placeholderText: "Tìm tin nhắn"
                    Accessible.name: "Tìm tin nhắn"
                    Accessible.role: Accessible.EditableText
                    font.pixelSize: 14
                    background: Rectangle {
                        radius: 10
                        color: Theme.background
                        border.width: messageField.activeFocus ? 1.5 : 0
                        border.color: Theme.primary
                    }
                    onActiveFocusChanged: if (activeFocus) page.messageSearchOpen = true
                    onTextChanged: {
                        if (text !== "") page.messageSearchOpen = true
                        if (page.messageSearch) page.messageSearch.setQuery(text)
                    }
                    Keys.onEscapePressed: page.closeMessageSearch()
                    Keys.onDownPressed: if (messageResults.view) messageResults.view.forceActiveFocus()
                    onAccepted: {
                        if (page.messageSearch) page.messageSearch.runNow()
                        if (messageResults.view) messageResults.view.forceActiveFocus()
                    }
                    AppIcon {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"; size: 18; color: Theme.textSecondary
                    }
                    HoverIconButton {
                        id: clearMessages
                        visible: page.messageSearchOpen
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        iconName: "close"; tooltip: "Đóng tìm tin nhắn"
                        onClicked: page.closeMessageSearch()
                    }
                }
            }
            Loader {
                width: parent.width
                visible: page.messageResultsShown
                active: page.messageSearchOpen || page.firstFrameShown
                asynchronous: !page.messageSearchOpen
                Component.onCompleted: setSource("MessageSearchFilters.qml", {
                    vm: Qt.binding(function() { return page.messageSearch }),
                    conversations: Qt.binding(function() {
                        return page.messageSearch ? page.messageSearch.conversations : []
                    })
                })
            }
            Row {
                visible: !page.searchMode && !page.messageResultsShown
                width: parent.width
                height: 40
                Repeater {
                    model: [{ text: "DM", type: ModelEnums.ConversationType.Direct },
                            { text: "Nhóm", type: ModelEnums.ConversationType.Group }]
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: column.width / 2
                        height: 40
                        TabLabel {
                            anchors.centerIn: parent
                            text: modelData.text
                            count: page.vm ? (page.vm.unreadTotal,
                                              page.vm.unreadTotalOf(modelData.type)) : 0
                            highlighted: page.hoveredTab === index || tabs.currentIndex === index
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            color: tabs.currentIndex === index ? Theme.primary : "transparent"
                        }
                        HoverHandler {
                            onHoveredChanged: {
                                if (hovered) page.hoveredTab = index
                                else if (page.hoveredTab === index) page.hoveredTab = -1
                            }
                        }
                        TapHandler { onTapped: tabs.currentIndex = index }
                    }
                }
            }
            ConnectionBanner {
                width: parent.width
                bannerState: AppContext.connectionBanner ? AppContext.connectionBanner.state : 0
            }
        }
    }

    ContextMenuRegion {
        id: menuRegion
        objectName: "menuRegion"
        anchors.fill: parent

        BusyIndicator {
            anchors.centerIn: parent
            visible: !!page.vm && page.vm.isLoading
            running: visible
        }
        AppErrorView {
            anchors.fill: parent
            visible: !!page.vm && !page.vm.isLoading && page.vm.error !== ""
            message: page.vm ? page.vm.error : ""
            onRetry: page.vm.reload(false)
        }
        Item {
            anchors.fill: parent
            visible: !!page.vm && !page.vm.isLoading && page.vm.error === ""
            RowList {
                objectName: "searchRows"
                anchors.fill: parent
                visible: page.searchMode
                // Rows are built only where they can be seen: search results while searching,
                // groups once their tab is reached (or dragged into view).
                model: page.vm && page.searchMode ? page.vm.filteredModel : null
                emptyText: "Không tìm thấy hội thoại"
                listName: "Kết quả tìm kiếm"
            }
            Loader {
                id: messageResults
                anchors.fill: parent
                visible: page.messageResultsShown
                active: page.messageSearchOpen || page.firstFrameShown
                asynchronous: !page.messageSearchOpen
                readonly property var view: item ? item.view : null
                Component.onCompleted: setSource("MessageSearchResults.qml", {
                    vm: Qt.binding(function() { return page.messageSearch }),
                    showMessage: function(conversationId, message) {
                        if (page.showMessageCallback) page.showMessageCallback(conversationId, message)
                    }
                })
            }
            SwipeView {
                id: tabs
                anchors.fill: parent
                visible: !page.searchMode && !page.messageResultsShown
                clip: true
                RowList {
                    objectName: "directRows"
                    model: page.vm ? page.vm.directModel : null
                    emptyText: "Chưa có tin nhắn"
                    listName: "Tin nhắn trực tiếp"
                }
                RowList {
                    id: groupList
                    objectName: "groupRows"
                    property bool reached: false
                    readonly property bool inView: tabs.currentIndex === 1 || tabs.contentItem.moving
                    onInViewChanged: if (inView) reached = true
                    model: page.vm && (reached || inView) ? page.vm.groupModel : null
                    emptyText: "Chưa có nhóm"
                    listName: "Nhóm"
                }
            }
        }
    }

    component RowList: Item {
        property alias model: list.model
        property alias count: list.count
        property alias view: list
        property string emptyText
        property string listName
        Column {
            anchors.centerIn: parent
            visible: list.count === 0
            spacing: 8
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "chat_bubble_outline"; size: 42; color: Theme.hint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: emptyText
                font.pixelSize: 14
                color: Theme.textSecondary
            }
        }
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            // Tab reaches the rows; arrows move, Enter or Space opens.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            Accessible.role: Accessible.List
            Accessible.name: listName
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            function openCurrent() {
                if (currentItem) currentItem.tapped()
            }
            // The Menu key or Shift+F10 opens the current row's menu.
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Menu && event.modifiers === Qt.NoModifier)
                        || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
                    if (currentItem) currentItem.openMenuFromKeys()
                    event.accepted = true
                }
            }
            Keys.onReturnPressed: openCurrent()
            Keys.onEnterPressed: openCurrent()
            Keys.onSpacePressed: openCurrent()
            footer: Item { width: 1; height: 12 }
            // The whole record is read only when acted on.
            delegate: ConversationRow {
                id: rowItem
                width: ListView.view.width
                name: model.name
                avatarUrl: model.avatarUrl
                isLocked: model.isLocked
                muted: model.isMuted
                isPinned: model.isPinned
                unreadCount: model.unreadCount
                preview: model.preview
                lastSentAt: model.lastSentAt
                selected: model.conversationId === page.selectedId
                online: page.isOnlineIn(model.type, model.participantIds)
                draft: page.draftOf(model.conversationId)
                keyboardCurrent: ListView.isCurrentItem && ListView.view.activeFocus
                onTapped: page.open(model.conversation)
                onMoreTapped: (p) => menuRegion.openAt(p, page.menuFor(model.conversation))
                function openMenuFromKeys() {
                    menuRegion.openAt(mapToGlobal(width / 2, height / 2), page.menuFor(model.conversation))
                }
                ContextMenuTarget {
                    anchors.fill: parent
                    region: menuRegion
                    longPress: true
                    entriesBuilder: function() { return page.menuFor(model.conversation) }
                }
            }
        }
    }
}
