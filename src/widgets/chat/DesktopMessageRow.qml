import QtQuick
import KorviChat

// One item of the desktop chat list: the day chip when the message starts a day, then the
// message in its selectable row, with hover actions and the context menu for messages that
// are sent and neither deleted nor system ones.
Item {
    id: slot
    required property var message
    required property bool isOwn
    required property bool startsDay
    required property int index
    property var host

    readonly property bool interactive: !!host && host.canSelect(message)
    readonly property string id_: message ? message.id : ""
    width: ListView.view ? ListView.view.width : 0
    height: column.height
    Accessible.role: Accessible.ListItem
    Accessible.focusable: true
    Accessible.name: message ? UiText.spokenMessage(message, isOwn) : ""
    Accessible.description: unreadStart ? "Tin nhắn chưa đọc đầu tiên" : ""
    readonly property bool unreadStart: !!host && id_ !== "" && id_ === host.firstUnreadId
    onHeightChanged: {
        if (!host) return
        if (index === 0) host.keepNewest()
        if (host.holdAtDivider) host.holdDivider()
    }
    // A row scrolled away is kept for another message: its reaction pop-over must not stay open.
    ListView.onPooled: if (bubble.actionsItem) bubble.actionsItem.closePicker()

    // The hover actions are built when the pointer first comes over the row (or the keys ask for
    // its reactions): most rows of a list are never hovered. Built after the event that brought
    // the pointer: a press that arrives with the pointer (a touch, a quick click) would otherwise
    // be lost to items made while it is delivered.
    property bool actionsWanted: false
    HoverHandler {
        id: slotHover
        onHoveredChanged: if (hovered) Qt.callLater(function() { slot.actionsWanted = true })
    }
    function openReactions() {
        if (!interactive) return
        if (!bubble.actionsItem) {
            actionsWanted = true
            // Placed before the pop-over measures where its button is.
            bubble.layoutLine()
        }
        if (bubble.actionsItem) bubble.actionsItem.openPicker()
    }
    // Where a menu opened from the keyboard appears: over the bubble's first line.
    function menuPoint() {
        const x = isOwn ? width - 120 : 120
        return mapToGlobal(Math.max(0, Math.min(width, x)), column.height - selectable.height + 16)
    }

    Column {
        id: column
        width: parent.width
        // Most rows start no day: the chip is built only where it shows.
        LazyPart {
            width: parent.width
            active: slot.startsDay
            sourceComponent: DateSeparator { sentAt: slot.message ? slot.message.sentAt : null }
        }
        LazyPart {
            objectName: "unreadDivider"
            width: parent.width
            active: slot.unreadStart
            sourceComponent: UnreadDivider {}
        }
        SelectableRow {
            id: selectable
            width: parent.width
            selecting: slot.host.selectedKey !== ""
            selectable: slot.interactive
            selected: slot.host.selectedKey.indexOf("," + slot.id_ + ",") >= 0
            onToggleRequested: (range) => slot.host.toggleSelected(slot.id_, range)

            MessageBubble {
                id: bubble
                width: parent.width
                message: slot.message
                own: slot.isOwn
                maxWidth: 520
                currentUserId: AppContext.session.userId
                conversationLocked: slot.host.locked
                highlighted: slot.id_ !== "" && (slot.id_ === slot.host.currentMatchId
                                                || slot.id_ === slot.host.flashedId)
                pinned: slot.interactive && slot.host.pinnedKey.indexOf("," + slot.id_ + ",") >= 0
                searchQuery: slot.interactive ? slot.host.searchQuery : ""
                canOpenSender: slot.host.isGroup
                canOpenAttachment: true
                canOpenContact: slot.interactive
                canShowDetails: slot.interactive || slot.isOwn
                canShowReactions: slot.interactive
                footer: slot.host.hasFooter(slot.message, slot.isOwn, slot.host.deliveryKey)
                        ? footerComponent : null
                actions: slot.interactive && slot.actionsWanted ? hoverActions : null
                onOpenSender: (userId) => slot.host.openConversationWithUser(userId)
                onOpenContact: (card) => slot.host.openConversationWithUser(card.userId)
                onOpenLocation: (location) => slot.host.openLocation(location)
                onPollVoteRequested: (optionIds) => slot.host.votePoll(slot.message, optionIds)
                onPollCloseRequested: slot.host.closePoll(slot.message)
                onPollVotersRequested: slot.host.showPollVoters(slot.message)
                onDetailsRequested: (m) => AppDialogs.showMessageDetails(m, slot.isOwn)
                onOpenAttachment: (m) => slot.host.openAttachment(m)
                onReactionsRequested: (emoji) => AppDialogs.showReactionDetails(slot.id_, emoji)
            }
            // The whole row, not only the bubble, opens the message menu; never while selecting.
            TapHandler {
                acceptedButtons: Qt.RightButton
                enabled: slot.interactive && !selectable.selecting
                onTapped: (point) => slot.host.openMenu(
                              slot.message, parent.mapToGlobal(point.position.x, point.position.y))
            }
        }
    }

    LazyPart {
        objectName: "rowFocusRing"
        anchors.fill: parent
        active: slot.activeFocus
        sourceComponent: FocusRing { inset: 1 }
    }

    Component {
        id: footerComponent
        DeliveryStatus {
            message: slot.message
            stage: slot.host.deliveryLine ? slot.host.deliveryLine.stage : DeliveryStages.DeliveryStage.Sent
            label: slot.host.deliveryLine ? slot.host.deliveryLine.label : ""
            onRetry: slot.host.chat.retrySend(slot.message)
            onDiscard: slot.host.chat.discardFailed(slot.message)
            onDetails: AppDialogs.showMessageDetails(slot.message, true)
        }
    }
    Component {
        id: hoverActions
        Row {
            objectName: "hoverActions"
            spacing: 2
            function closePicker() { picker.close() }
            function openPicker() {
                forceLayout()
                picker.show()
            }
            opacity: slotHover.hovered || picker.open || slot.host.selectedKey !== "" ? 1 : 0
            visible: slot.host.selectedKey === ""
            HoverIconButton {
                objectName: "hoverReply"
                anchors.verticalCenter: parent.verticalCenter
                visible: !slot.host.locked
                iconName: "reply"
                keyboardFocusable: false
                tooltip: "Trả lời"
                compact: true
                hoverBackground: true
                onClicked: slot.host.replyTo(slot.message)
            }
            ReactionPickerButton {
                id: picker
                anchors.verticalCenter: parent.verticalCenter
                keyboardFocusable: false
                currentReaction: slot.message && slot.message.myReaction != null ? slot.message.myReaction : ""
                onPicked: (emoji) => slot.host.chat.toggleReaction(slot.message, emoji)
            }
            HoverIconButton {
                objectName: "hoverMore"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "more_horiz"
                keyboardFocusable: false
                tooltip: "Thêm"
                compact: true
                hoverBackground: true
                onTappedUp: (p) => slot.host.openMenu(slot.message, p)
            }
        }
    }
}
