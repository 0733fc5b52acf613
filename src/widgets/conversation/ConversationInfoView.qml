import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The information panel of one conversation: picture and name, quick actions, the members of a
// group with the administration the user's role allows, and closing, deleting and leaving. It
// shows the list's newest copy of the conversation; the server's events change it.
Item {
    id: view
    objectName: "conversationInfoView"
    property string conversationId
    // Given by the host: search the chat, after leaving or deleting, open another conversation.
    property var searchCallback: null
    property var closedCallback: null
    property var openConversationCallback: null
    // Open the full library (kind, item or null) and show a library item's message in the chat.
    property var openLibraryCallback: null
    property var showMessageCallback: null

    ViewModelRef { id: infoRef; kind: "ConversationInfoVM"; key: view.conversationId }
    readonly property var vm: infoRef.vm
    readonly property var list: AppContext.conversationList
    readonly property bool isGroup: !!vm && vm.isGroup
    readonly property bool amAdmin: !!vm && vm.amAdmin
    readonly property bool amFounder: !!vm && vm.amFounder
    property string hoveredMemberId: ""
    property int onlineRevision: 0
    // Flows check this after every wait: a panel closed meanwhile does nothing more.
    property bool shown: true
    Component.onDestruction: shown = false

    Connections {
        target: AppContext.onlineUsers
        function onStateChanged() { view.onlineRevision++ }
    }
    function isOnline(userId) {
        onlineRevision
        return !!AppContext.onlineUsers && userId !== "" && AppContext.onlineUsers.isOnline(userId)
    }
    function fail(text) { if (shown && text) AppToast.show(text, { error: true }) }
    function failed(answer) { if (!answer.ok) fail(answer.error) }

    // ---------------------------------------------------------------- quick actions
    function toggleMute() {
        if (!vm || !list) return
        const id = conversationId
        if (vm.isMuted) { list.mute(id, null).then(failed); return }
        muteDialog.show()
    }
    function togglePin() {
        if (!vm || !list) return
        const id = conversationId
        const pinned = vm.isPinned
        const go = function() { view.list.pin(id, !pinned).then(view.failed) }
        if (!pinned) { go(); return }
        AppDialogs.showAppConfirm("Bỏ ghim", "Bỏ ghim hội thoại này?").then(function(ok) {
            if (ok && view.shown) go()
        })
    }
    function addMembers() {
        if (!vm) return
        memberPicker.show({ excludedUserIds: vm.memberIds })
    }

    // ---------------------------------------------------------------- group picture and name
    function changePicture() {
        if (!vm || vm.avatarBusy) return
        if (vm.avatarUrl !== "") avatarChoice.show()
        else avatarFile.show()
    }
    function confirmRemovePicture() {
        AppDialogs.showAppConfirm("Xoá", "Xoá ảnh nhóm?", { danger: true }).then(function(ok) {
            if (ok && view.shown && view.vm) view.vm.removeAvatar().then(view.failed)
        })
    }
    function rename() {
        if (vm) renameDialog.show({ text: vm.name })
    }

    // ---------------------------------------------------------------- members
    function openMember(member) {
        if (member.isMe || !list) return
        list.openDirect(member.userId).then(function(answer) {
            if (!view.shown) return
            if (!answer.ok || !answer.conversation) {
                view.fail("Không mở được hội thoại, vui lòng thử lại")
                return
            }
            if (view.openConversationCallback) view.openConversationCallback(answer.conversation)
        })
    }
    function grant(member) {
        AppDialogs.showAppConfirm("Cấp quyền",
            "Cấp quyền quản trị cho " + member.displayName + "? Người này sẽ đổi được tên nhóm, "
            + "thêm và xoá thành viên, cấp quyền quản trị cho người khác.",
            { title: "Cấp quyền quản trị" }).then(function(ok) {
                if (ok && view.shown && view.vm) view.vm.grantAdmin(member.userId).then(view.failed)
            })
    }
    function revoke(member) {
        AppDialogs.showAppConfirm("Gỡ quyền", "Gỡ quyền quản trị của " + member.displayName + "?",
            { title: "Gỡ quyền quản trị", danger: true }).then(function(ok) {
                if (ok && view.shown && view.vm) view.vm.revokeAdmin(member.userId).then(view.failed)
            })
    }
    function remove(member) {
        AppDialogs.showAppConfirm("Xoá", "Xoá " + member.displayName + " khỏi nhóm?",
            { danger: true }).then(function(ok) {
                if (ok && view.shown && view.vm) view.vm.removeMember(member.userId).then(view.failed)
            })
    }

    // ---------------------------------------------------------------- group actions
    function toggleClosed() {
        if (!vm) return
        const closing = !vm.isLocked
        const ask = closing
            ? AppDialogs.showAppConfirm("Đóng nhóm",
                "Mọi người vẫn xem được tin nhắn cũ. Bạn có thể mở lại nhóm sau.",
                { title: "Đóng nhóm" })
            : AppDialogs.showAppConfirm("Mở lại", "Mở lại nhóm này?")
        ask.then(function(ok) {
            if (ok && view.shown && view.vm) view.vm.setClosed(closing).then(view.failed)
        })
    }
    function deleteGroup() {
        AppDialogs.showAppConfirm("Xoá nhóm", "Nhóm sẽ bị xoá khỏi mọi thành viên.",
            { title: "Xoá nhóm", danger: true }).then(function(ok) {
                if (!ok || !view.shown || !view.vm) return
                view.vm.deleteGroup().then(view.afterLeaving(view.closedCallback))
            })
    }
    // The answer of leaving or deleting. The panel goes with the conversation, often before the
    // answer, so the host's callback is taken beforehand.
    function afterLeaving(closed) {
        return function(answer) {
            if (!answer.ok) { view.fail(answer.error); return }
            if (closed) closed()
        }
    }
    function leave() {
        if (!vm) return
        const others = vm.successorCandidates()
        if (others.length > 0 && vm.amFounder) {
            successorPicker.show({ candidates: others })
            return
        }
        AppDialogs.showAppConfirm("Rời nhóm", "Rời nhóm này?", { danger: true }).then(function(ok) {
            if (ok && view.shown && view.vm)
                view.vm.leave("").then(view.afterLeaving(view.closedCallback))
        })
    }
    function leaveAfter(successor) {
        AppDialogs.showAppConfirm("Rời nhóm", successor.displayName
            + " sẽ là trưởng nhóm mới. Bạn chắc chắn muốn rời nhóm này?",
            { title: "Rời nhóm", danger: true }).then(function(ok) {
                if (ok && view.shown && view.vm)
                    view.vm.leave(successor.userId).then(view.afterLeaving(view.closedCallback))
            })
    }

    // ---------------------------------------------------------------- dialogs
    DialogLoader {
        id: muteDialog
        source: "MuteDialog.qml"
        Connections {
            target: muteDialog.item
            function onChosen(end) {
                if (view.list) view.list.mute(view.conversationId, end).then(view.failed)
            }
        }
    }
    DialogLoader {
        id: memberPicker
        source: "MemberPickerDialog.qml"
        properties: ({ title: "Thêm thành viên", confirmLabel: "Thêm" })
        Connections {
            target: memberPicker.item
            function onPicked(groupName, members) {
                if (!view.vm) return
                view.vm.addMembers(members.map(function(m) { return m.userId })).then(
                    function(answer) { if (answer.failed > 0) view.fail(answer.error) })
            }
        }
    }
    DialogLoader {
        id: renameDialog
        source: "RenameGroupDialog.qml"
        Connections {
            target: renameDialog.item
            function onSubmitted(text) {
                if (view.vm) view.vm.rename(text).then(view.failed)
            }
        }
    }
    DialogLoader {
        id: successorPicker
        source: "SuccessorPickerDialog.qml"
        Connections {
            target: successorPicker.item
            function onChosen(member) { view.leaveAfter(member) }
        }
    }
    DialogLoader {
        id: avatarChoice
        source: "GroupAvatarChoiceDialog.qml"
        Connections {
            target: avatarChoice.item
            function onPickRequested() { avatarFile.show() }
            function onRemoveRequested() { view.confirmRemovePicture() }
        }
    }
    DialogLoader {
        id: avatarFile
        source: "GroupAvatarFileDialog.qml"
        Connections {
            target: avatarFile.item
            function onAccepted() {
                const paths = UiText.localPathsOf([avatarFile.item.selectedFile])
                if (paths.length > 0 && view.vm) view.vm.changeAvatar(paths[0]).then(view.failed)
            }
        }
    }

    // ---------------------------------------------------------------- layout
    ContextMenuRegion { id: libraryMenu; anchors.fill: parent }
    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 12
            y: 16
            width: flick.width - 24
            spacing: 14

            // Header: the picture (editable for administrators of a group) and the name.
            Item {
                width: parent.width
                height: 80
                UserAvatar {
                    id: picture
                    anchors.horizontalCenter: parent.horizontalCenter
                    radius: 40
                    imageUrl: view.vm ? view.vm.avatarUrl : ""
                    name: view.vm ? view.vm.name : ""
                    online: !!view.vm && view.isOnline(view.vm.directUserId)
                }
                Rectangle {
                    visible: view.amAdmin
                    x: picture.x + picture.width - width + 2
                    y: picture.y + picture.height - height + 2
                    width: 26; height: 26; radius: 13
                    color: Theme.surface
                    border.color: Theme.outline
                    AppIcon { anchors.centerIn: parent; name: "add_a_photo"; size: 14; color: Theme.text }
                }
                Rectangle {
                    anchors.fill: picture
                    radius: width / 2
                    visible: !!view.vm && view.vm.avatarBusy
                    color: "#99000000"
                    BusyIndicator { anchors.centerIn: parent; width: 32; height: 32; running: parent.visible
                                    palette.dark: "white" }
                }
                Item {
                    id: pictureButton
                    visible: view.amAdmin
                    anchors.fill: picture
                    readonly property bool idle: !!view.vm && !view.vm.avatarBusy
                    HoverHandler { id: pictureHover; cursorShape: pictureButton.idle ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    TapHandler { enabled: pictureButton.idle; onTapped: view.changePicture() }
                    activeFocusOnTab: visible
                    Keys.onReturnPressed: view.changePicture()
                    Keys.onEnterPressed: view.changePicture()
                    Keys.onSpacePressed: view.changePicture()
                    FocusRing { visible: pictureButton.activeFocus; radius: width / 2 }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Đổi ảnh nhóm"
                    Accessible.onPressAction: view.changePicture()
                    ToolTip.visible: pictureHover.hovered || activeFocus
                    ToolTip.delay: Theme.tooltipDelay
                    ToolTip.text: "Đổi ảnh nhóm"
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 0
                Item { visible: view.amAdmin; width: 34; height: 1 }
                Text {
                    objectName: "infoName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, body.width - (view.amAdmin ? 68 : 0))
                    text: view.vm ? view.vm.name : ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pointSize: 18 * 0.75
                    font.bold: true
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item {
                    visible: view.amAdmin
                    width: 34; height: 30
                    HoverIconButton {
                        anchors.centerIn: parent
                        iconName: "edit"
                        tooltip: "Đổi tên nhóm"
                        onClicked: view.rename()
                    }
                }
            }

            // Quick actions.
            Row {
                id: quickActions
                width: parent.width
                readonly property int count: view.amAdmin ? 4 : 3
                InfoQuickAction {
                    width: quickActions.width / quickActions.count
                    iconName: "search"
                    label: "Tìm\ntin nhắn"
                    onActivated: if (view.searchCallback) view.searchCallback()
                }
                InfoQuickAction {
                    objectName: "muteAction"
                    width: quickActions.width / quickActions.count
                    readonly property bool muted: !!view.vm && view.vm.isMuted
                    iconName: muted ? "notifications_off" : "notifications"
                    label: muted ? "Bật\nthông báo" : "Tắt\nthông báo"
                    tooltip: muted ? view.vm.muteStatus : ""
                    onActivated: view.toggleMute()
                }
                InfoQuickAction {
                    width: quickActions.width / quickActions.count
                    readonly property bool pinned: !!view.vm && view.vm.isPinned
                    iconName: pinned ? "push_pin" : "pin"
                    label: pinned ? "Bỏ ghim\nhội thoại" : "Ghim\nhội thoại"
                    onActivated: view.togglePin()
                }
                InfoQuickAction {
                    visible: view.amAdmin
                    width: quickActions.width / quickActions.count
                    iconName: "person_add"
                    label: "Thêm\nthành viên"
                    onActivated: view.addMembers()
                }
            }

            // Members of a group.
            Rectangle {
                visible: view.isGroup
                width: parent.width
                height: members.implicitHeight + 8
                radius: 12
                color: "transparent"
                border.color: Theme.outline
                Column {
                    id: members
                    x: 4
                    y: 4
                    width: parent.width - 8
                    readonly property var admins: view.vm ? view.vm.administrators : []
                    readonly property var plain: view.vm ? view.vm.plainMembers : []
                    SectionLabel {
                        visible: members.admins.length > 0
                        text: "QUẢN TRỊ VIÊN (" + members.admins.length + ")"
                    }
                    Repeater { model: members.admins; delegate: memberRow }
                    Rectangle {
                        visible: members.admins.length > 0
                        width: parent.width; height: 1; color: Theme.outline
                    }
                    Item {
                        width: parent.width
                        height: 32
                        SectionLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "THÀNH VIÊN (" + members.plain.length + ")"
                        }
                        Item {
                            visible: view.amAdmin
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: addRow.implicitWidth + 8
                            height: 26
                            Row {
                                id: addRow
                                anchors.centerIn: parent
                                spacing: 4
                                AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "person_add"; size: 14; color: Theme.primary }
                                Text { anchors.verticalCenter: parent.verticalCenter; text: "Thêm"; color: Theme.primary
                                       font.pointSize: 12 * 0.75; font.weight: Font.DemiBold }
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: view.addMembers() }
                            activeFocusOnTab: visible
                            Keys.onReturnPressed: view.addMembers()
                            Keys.onEnterPressed: view.addMembers()
                            Keys.onSpacePressed: view.addMembers()
                            FocusRing { visible: parent.activeFocus }
                            Accessible.role: Accessible.Button
                            Accessible.name: "Thêm thành viên"
                            Accessible.onPressAction: view.addMembers()
                        }
                    }
                    Repeater { model: members.plain; delegate: memberRow }
                }
            }

            LibraryPreviews {
                width: parent.width
                conversationId: view.conversationId
                menuRegion: libraryMenu
                openLibraryCallback: view.openLibraryCallback
                showMessageCallback: view.showMessageCallback
                isShown: function() { return view.shown }
            }

            // Group actions.
            Row {
                id: groupActions
                visible: view.isGroup
                width: parent.width
                readonly property int count: view.amFounder ? 3 : 1
                InfoQuickAction {
                    visible: view.amFounder
                    width: groupActions.width / groupActions.count
                    readonly property bool locked: !!view.vm && view.vm.isLocked
                    iconName: locked ? "lock_open" : "lock"
                    label: locked ? "Mở lại nhóm" : "Đóng nhóm"
                    onActivated: view.toggleClosed()
                }
                InfoQuickAction {
                    visible: view.amFounder
                    width: groupActions.width / groupActions.count
                    iconName: "delete_outline"
                    label: "Xoá nhóm"
                    danger: true
                    onActivated: view.deleteGroup()
                }
                InfoQuickAction {
                    width: groupActions.width / groupActions.count
                    iconName: "exit_to_app"
                    label: "Rời nhóm"
                    danger: true
                    onActivated: view.leave()
                }
            }
        }
    }

    Component {
        id: memberRow
        InfoMemberRow {
            required property var modelData
            width: members.width
            member: modelData
            online: view.isOnline(modelData.userId)
            hovered: view.hoveredMemberId === modelData.userId
            onPointerInside: (inside) => {
                if (inside) view.hoveredMemberId = modelData.userId
                else if (view.hoveredMemberId === modelData.userId) view.hoveredMemberId = ""
            }
            onOpenRequested: view.openMember(modelData)
            onGrantRequested: view.grant(modelData)
            onRevokeRequested: view.revoke(modelData)
            onRemoveRequested: view.remove(modelData)
        }
    }

    component SectionLabel: Text {
        height: 32
        leftPadding: 8
        verticalAlignment: Text.AlignVCenter
        font.pointSize: 11 * 0.75
        font.bold: true
        font.letterSpacing: 0.8
        color: Theme.textSecondary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
