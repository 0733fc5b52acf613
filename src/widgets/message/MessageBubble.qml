import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The row of one message: avatar, sender, reply quote, body by kind, caption, reactions, time,
// edited and pinned marks; plus the deleted and system variants. It never changes the message:
// every action leaves through a signal, and only when the host enabled it. Parts a message does
// not have are not built: lists make and re-bind many rows while scrolling.
Item {
    id: root

    // --- Inputs
    property var message
    property bool own: false
    property bool highlighted: false
    property bool pinned: false
    property string searchQuery: ""
    // 280 on the single-pane page, 520 in the desktop pane and the storage list, 360 in details.
    property real maxWidth: 520
    property bool showMediaNames: false
    // The signed-in user (polls, contact cards).
    property string currentUserId
    property bool conversationLocked: false
    // Beside the bubble (before it for own messages, after it for others).
    property Component actions: null
    // Under the row; when absent and showDeliveryStatus is set, the delivery line of an own message.
    property Component footer: null
    property bool showDeliveryStatus: false
    property int deliveryStage: DeliveryStages.DeliveryStage.Sent
    property string deliveryLabel
    // Hover actions of the desktop pane: the reaction picker, when no `actions` are given.
    property bool showReactionPicker: false
    // Which host actions exist; a missing one leaves its control inert or hidden.
    property bool canOpenAttachment: true
    property bool canOpenContact: true
    property bool canOpenSender: false
    property bool canShowDetails: true
    property bool canShowReactions: true
    // A right click or a touch long press on the bubble emits contextMenuRequested; off for hosts
    // that open their menu from their own handlers (or have none).
    property bool menuGestures: false

    // --- Outputs
    signal openAttachment(var message)
    signal openContact(var card)
    signal openSender(string userId)
    signal detailsRequested(var message)
    signal reactionsRequested(string emoji)
    signal reactionPicked(string emoji)
    signal replyRequested(var message)
    signal retryRequested(var message)
    signal discardRequested(var message)
    signal openLocation(var location)
    signal pollVoteRequested(var optionIds)
    signal pollCloseRequested()
    signal pollVotersRequested()
    signal contextMenuRequested(var message, real x, real y)

    // --- Derived
    readonly property var attachments: message ? message.attachments : []
    readonly property var firstAttachment: attachments.length > 0 ? attachments[0] : null
    readonly property bool isSystem: !!message && message.type === ModelEnums.MessageType.System
    readonly property bool isDeleted: !!message && message.isDeleted
    readonly property string bodyKind: bodyKindOf(message)
    readonly property bool mediaBubble: bodyKind === "album" || bodyKind === "picture"
                                        || bodyKind === "video" || bodyKind === "location"
    readonly property bool contactBubble: !!message && message.contactCard != null
    readonly property bool tinted: own && !!message && message.poll == null
                                   && message.location == null && message.contactCard == null
    readonly property bool hasReactions: !isDeleted && !!message && message.reactions.length > 0
    readonly property string timeText: message ? UiText.timeOf(message.sentAt) : ""
    readonly property bool hasCaption: !!message && message.caption != null && message.caption !== ""
                                       && attachments.length > 0
    // Inner width available to the content.
    readonly property real padH: mediaBubble ? 4 : 10
    readonly property real innerMax: Math.max(0, maxWidth - 2 * padH)
    // Texts inside a media bubble keep the usual inset.
    readonly property real textInset: mediaBubble ? 6 : 0
    // Pictures, albums and videos: as wide as the bubble allows, at most 300.
    readonly property real mediaWidth: Math.max(0, Math.min(300, maxWidth - 8))
    readonly property alias bubbleItem: bubble
    // The host's `actions`, once built.
    readonly property alias actionsItem: actionsLoader.item

    // First match wins: album, picture, voice note, video, file, contact, location, poll, text.
    function bodyKindOf(m) {
        if (!m) return "none"
        const list = m.attachments
        const a = list.length > 0 ? list[0] : null
        if (list.length >= 2) return "album"
        if (m.imageUrl != null) return "picture"
        if (a && a.durationMs != null) return "voice"
        if (a && UiText.isVideo(a.fileName, a.contentType)) return "video"
        if (a) return "file"
        if (m.contactCard != null) return "contact"
        if (m.location != null) return "location"
        if (m.poll != null) return "poll"
        if (m.content !== "") return "text"
        return "none"
    }
    // Places the row's parts now rather than before the next frame (a part was just built).
    function layoutLine() { line.forceLayout() }
    function requestAttachment(m) { if (canOpenAttachment && firstAttachment) openAttachment(m) }

    implicitWidth: isSystem ? systemPill.implicitWidth + 48 : line.implicitWidth
    implicitHeight: isSystem ? systemPill.implicitHeight + 8
                             : line.implicitHeight + (footerLoader.item ? footerLoader.height + 2 : 0) + 4
    readonly property bool hasReply: !isDeleted && !!message && message.replyToMessageId != null
    width: parent ? parent.width : implicitWidth

    // ------------------------------------------------------------------ system message
    Loader {
        id: systemPill
        active: root.isSystem
        anchors.horizontalCenter: parent.horizontalCenter
        y: 4
        sourceComponent: systemPillComponent
    }

    // ------------------------------------------------------------------ normal message
    // The highlight's ground exists while it shows or fades: few rows are ever highlighted.
    Loader {
        id: ground
        visible: !root.isSystem
        anchors.fill: parent
        active: root.highlighted || (!!item && item.color.a > 0)
        sourceComponent: Rectangle {
            objectName: "highlightGround"
            // Made transparent, then bound, so that it fades in as it did when always present.
            property bool lit: false
            color: lit ? Qt.rgba(0x1B / 255, 0x72 / 255, 0xE8 / 255, 0.25) : "transparent"
            Behavior on color { ColorAnimation { duration: 150 } }
            Component.onCompleted: lit = Qt.binding(function() { return root.highlighted })
        }
    }

    Row {
        id: line
        visible: !root.isSystem
        y: 2
        anchors.right: root.own ? parent.right : undefined
        anchors.left: root.own ? undefined : parent.left
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        layoutDirection: root.own ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 8

        // Others' messages only.
        LazyPart {
            active: !root.own
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.hasReactions ? 12 : 0
            sourceComponent: UserAvatar {
                objectName: "senderAvatar"
                radius: 18
                name: root.message ? root.message.senderName : ""
                imageUrl: root.message ? root.message.senderAvatarUrl : ""
                onClicked: if (root.canOpenSender && root.message) root.openSender(root.message.senderId)
                // Only where the avatar opens anything (the hover walk skips disabled handlers).
                HoverHandler { enabled: root.canOpenSender; cursorShape: Qt.PointingHandCursor }
            }
        }

        Item {
            id: bubbleBox
            anchors.bottom: parent.bottom
            width: bubble.width
            height: bubble.height + (root.hasReactions ? 12 : 0)

            Rectangle { // hairline shadow
                x: bubble.x
                y: bubble.y + 1
                width: bubble.width
                height: bubble.height
                radius: bubble.radius
                color: "#12000000"
                visible: !root.isDeleted
            }
            Rectangle {
                id: bubble
                objectName: "bubble"
                radius: 12
                width: Math.min(root.maxWidth, content.implicitWidth + 2 * root.padH)
                // With reactions the bubble keeps 12 px below its time for the chips to overlap.
                height: content.implicitHeight + (root.mediaBubble ? 8 : 14) + (root.hasReactions ? 12 : 0)
                color: root.isDeleted ? "transparent" : root.tinted ? "#DBE9FF" : "white"
                border.width: 1
                border.color: root.isDeleted ? Theme.outline : root.tinted ? "#C6DAF7" : "#DCE2EA"
                clip: root.contactBubble

                Column {
                    id: content
                    x: root.padH
                    y: root.mediaBubble ? 4 : 7
                    width: bubble.width - 2 * root.padH
                    spacing: 5

                    // Others' messages only.
                    LazyPart {
                        active: !root.own && !!root.message
                        x: root.textInset
                        sourceComponent: senderComponent
                    }

                    // Deleted tombstone.
                    LazyPart {
                        active: root.isDeleted
                        sourceComponent: Row {
                            objectName: "deletedMark"
                            spacing: 6
                            AppIcon { anchors.verticalCenter: parent.verticalCenter; name: "block"; size: 16; color: Theme.hint }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Tin nhắn đã bị xoá"
                                color: Theme.hint
                                font.italic: true
                                font.pointSize: 14 * 0.75 * Theme.textScale
                            }
                        }
                    }

                    LazyPart {
                        active: root.hasReply
                        x: root.textInset
                        sourceComponent: ReplyQuoteBox {
                            objectName: "replyQuote"
                            maxWidth: root.innerMax - 2 * root.textInset
                            tinted: root.tinted
                            senderName: root.message.replyToSenderName
                            content: root.message.replyToContent
                            width: implicitWidth
                        }
                    }

                    LazyPart {
                        id: bodyLoader
                        objectName: "body"
                        active: !root.isDeleted && root.bodyKind !== "none"
                        sourceComponent: {
                            switch (root.bodyKind) {
                            case "album": return albumBody
                            case "picture": return pictureBody
                            case "voice": return voiceBody
                            case "video": return videoBody
                            case "file": return fileBody
                            case "contact": return contactBody
                            case "location": return locationBody
                            case "poll": return pollBody
                            case "text": return textBody
                            }
                            return null
                        }
                    }

                    // The parts after the body that few messages have: built only where one is.
                    LazyPart {
                        id: extras
                        readonly property bool mediaName: !root.isDeleted && root.showMediaNames
                                                          && (root.bodyKind === "picture" || root.bodyKind === "video")
                                                          && !!root.firstAttachment
                        readonly property bool caption: !root.isDeleted && root.hasCaption
                        readonly property bool maps: !root.isDeleted && root.bodyKind === "location"
                        readonly property bool contactButton: !root.isDeleted && root.contactBubble
                                                              && root.canOpenContact
                                                              && root.message.contactCard.userId !== root.currentUserId
                        active: mediaName || caption || maps || contactButton
                        sourceComponent: Column {
                            spacing: content.spacing
                            LazyPart {
                                active: extras.mediaName
                                x: root.textInset
                                sourceComponent: Row {
                                    objectName: "mediaName"
                                    spacing: 6
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: root.bodyKind === "video" ? "movie" : "image"
                                        size: 16
                                        color: Theme.textSecondary
                                    }
                                    HighlightText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, root.innerMax - 2 * root.textInset - 22)
                                        plainText: root.firstAttachment.fileName
                                        query: root.searchQuery
                                        color: Theme.textSecondary
                                        font.pointSize: 12.5 * 0.75 * Theme.textScale
                                        wrapMode: Text.NoWrap
                                        elide: Text.ElideRight
                                    }
                                }
                            }

                            LazyPart {
                                active: extras.caption
                                x: root.textInset
                                sourceComponent: HighlightText {
                                    objectName: "caption"
                                    width: Math.min(implicitWidth, root.innerMax - 2 * root.textInset)
                                    plainText: root.message.caption
                                    query: root.searchQuery
                                    color: Theme.text
                                    font.pointSize: 14 * 0.75 * Theme.textScale
                                }
                            }

                            LazyPart {
                                active: extras.maps
                                x: root.textInset
                                sourceComponent: AppButton {
                                    objectName: "mapsButton"
                                    width: Math.min(224, root.innerMax)
                                    height: 36
                                    outlined: true
                                    iconName: "location_on"
                                    fontPx: 13
                                    text: "Mở Google Maps"
                                    onClicked: root.openLocation(root.message.location)
                                }
                            }
                            LazyPart {
                                active: extras.contactButton
                                x: 12
                                sourceComponent: AppButton {
                                    objectName: "messageContactButton"
                                    width: Math.min(236, root.innerMax - 24)
                                    height: 36
                                    outlined: true
                                    fontPx: 13
                                    text: "Nhắn tin"
                                    onClicked: root.openContact(root.message.contactCard)
                                }
                            }
                        }
                    }

                    // Status line: pin, time, edited mark.
                    Row {
                        id: statusLine
                        objectName: "statusLine"
                        anchors.right: parent.right
                        anchors.rightMargin: root.textInset
                        spacing: 3
                        readonly property bool editedLink: root.message && root.message.isEdited
                                                           && !root.isDeleted && root.canShowDetails
                        LazyPart {
                            active: root.pinned && !root.isDeleted
                            anchors.verticalCenter: parent.verticalCenter
                            sourceComponent: AppIcon { name: "push_pin"; size: 12; color: Theme.textSecondary }
                        }
                        Text {
                            id: timeLabel
                            objectName: "timeText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.timeText
                                  + (root.message && root.message.isEdited && !root.isDeleted ? " - đã sửa" : "")
                            color: Theme.textSecondary
                            font.pointSize: 11 * 0.75 * Theme.textScale
                            font.underline: statusLine.editedLink
                            // The link to the edit history, only on edited messages.
                            Loader {
                                anchors.fill: parent
                                active: statusLine.editedLink
                                sourceComponent: Item {
                                    HoverHandler {
                                        id: timeHover
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                    TapHandler { onTapped: root.detailsRequested(root.message) }
                                    ToolTip.visible: timeHover.hovered
                                    ToolTip.delay: Theme.tooltipDelay
                                    ToolTip.text: "Xem lịch sử chỉnh sửa"
                                }
                            }
                        }
                    }
                }

                Loader {
                    anchors.fill: parent
                    active: root.menuGestures
                    sourceComponent: Item {
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: (eventPoint) => {
                                const p = bubble.mapToItem(root, eventPoint.position.x, eventPoint.position.y)
                                root.contextMenuRequested(root.message, p.x, p.y)
                            }
                        }
                        TapHandler {
                            acceptedDevices: PointerDevice.TouchScreen
                            onLongPressed: root.contextMenuRequested(root.message, point.position.x, point.position.y)
                        }
                    }
                }
            }

            // Reactions overlap the bottom right corner.
            Loader {
                active: root.hasReactions
                anchors.right: bubble.right
                anchors.rightMargin: 8
                y: bubble.height - 12
                sourceComponent: Row {
                    objectName: "reactions"
                    spacing: 4
                    Repeater {
                        model: root.message.reactions
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "reactionChip"
                            height: 24
                            width: chipText.implicitWidth + 14
                            radius: 12
                            color: "white"
                            border.width: 1
                            border.color: modelData.hasReacted ? Theme.primary : Theme.outline
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: modelData.emoji + " " + modelData.count
                                color: Theme.text
                                font.pointSize: 12 * 0.75 * Theme.textScale
                            }
                            HoverHandler { cursorShape: root.canShowReactions ? Qt.PointingHandCursor : Qt.ArrowCursor }
                            TapHandler {
                                enabled: root.canShowReactions
                                onTapped: root.reactionsRequested(modelData.emoji)
                            }
                        }
                    }
                }
            }
        }

        Loader {
            id: actionsLoader
            anchors.verticalCenter: bubbleBox.verticalCenter
            sourceComponent: root.actions ? root.actions
                             : root.showReactionPicker && !root.isDeleted ? pickerActions : null
            visible: item !== null
        }
    }

    Loader {
        id: footerLoader
        visible: !root.isSystem && item !== null
        anchors.top: line.bottom
        anchors.topMargin: 2
        // Placed by x rather than by switching anchors: a reused row may change sides.
        x: root.own ? root.width - width - 14 : 12 + 44
        sourceComponent: root.footer ? root.footer
                         : root.showDeliveryStatus && root.own && !root.isDeleted && !root.isSystem
                           ? deliveryFooter : null
    }

    // Only for the picker of `showReactionPicker`.
    HoverHandler { id: rowHover; enabled: root.showReactionPicker && !root.actions }

    // ------------------------------------------------------------------ components
    Component {
        id: systemPillComponent
        Rectangle {
            width: Math.min(implicitWidth, root.width - 48)
            implicitWidth: systemRow.implicitWidth + 20
            implicitHeight: Math.max(28, systemText.implicitHeight + 10)
            radius: height / 2
            color: "#E2E7EE"
            Row {
                id: systemRow
                anchors.centerIn: parent
                spacing: 6
                UserAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 11
                    name: root.message ? root.message.senderName : ""
                    imageUrl: root.message ? root.message.senderAvatarUrl : ""
                }
                Text {
                    id: systemText
                    objectName: "systemText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, root.width - 48 - 20 - 28)
                    textFormat: Text.StyledText
                    text: root.isSystem
                          ? "<b>" + (root.own ? "Bạn" : escapeHtml(root.message.senderName)) + "</b> "
                            + escapeHtml(root.message.content) : ""
                    function escapeHtml(s) {
                        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                    }
                    color: Theme.textSecondary
                    font.pointSize: 12.5 * 0.75 * Theme.textScale
                    wrapMode: Text.Wrap
                }
            }
            HoverHandler { id: systemHover }
            ToolTip.visible: systemHover.hovered
            ToolTip.delay: Theme.tooltipDelay
            ToolTip.text: root.timeText
        }
    }
    Component {
        id: deliveryFooter
        DeliveryStatus {
            message: root.message
            stage: root.deliveryStage
            label: root.deliveryLabel
            onRetry: root.retryRequested(root.message)
            onDiscard: root.discardRequested(root.message)
            onDetails: if (root.canShowDetails) root.detailsRequested(root.message)
        }
    }
    Component {
        id: pickerActions
        Item {
            implicitWidth: picker.implicitWidth
            implicitHeight: picker.implicitHeight
            opacity: rowHover.hovered || picker.open ? 1 : 0
            ReactionPickerButton {
                id: picker
                currentReaction: root.message && root.message.myReaction != null ? root.message.myReaction : ""
                onPicked: (emoji) => root.reactionPicked(emoji)
            }
        }
    }
    Component {
        id: senderComponent
        Text {
            objectName: "senderName"
            width: Math.min(implicitWidth, root.innerMax - 2 * root.textInset)
            text: root.message ? root.message.senderName : ""
            color: root.isDeleted ? Theme.hint : Theme.primaryDark
            font.bold: true
            font.pointSize: 11.5 * 0.75 * Theme.textScale
            elide: Text.ElideRight
            // Opens the sender's conversation, as the avatar does.
            HoverHandler {
                enabled: root.canOpenSender
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                enabled: root.canOpenSender
                onTapped: root.openSender(root.message.senderId)
            }
            Accessible.role: root.canOpenSender ? Accessible.Link : Accessible.StaticText
            Accessible.name: text
            Accessible.onPressAction: if (root.canOpenSender) root.openSender(root.message.senderId)
        }
    }
    Component {
        id: textBody
        HighlightText {
            width: Math.min(implicitWidth, root.innerMax)
            plainText: root.message.content
            query: root.searchQuery
            color: Theme.text
            font.pointSize: 14 * 0.75 * Theme.textScale
            lineHeight: 1.4
        }
    }
    Component {
        id: pictureBody
        Item {
            id: pictureBox
            readonly property bool failed: picture.status === Image.Error
            // The fallback row keeps the text inset of a media bubble on both sides.
            implicitWidth: failed ? fallback.implicitWidth + 12 : picture.implicitWidth
            implicitHeight: failed ? fallback.implicitHeight + 8 : picture.implicitHeight
            PictureBody {
                id: picture
                visible: !pictureBox.failed
                url: root.message.imageUrl
                pictureWidth: root.mediaWidth
                onClicked: root.requestAttachment(root.message)
            }
            // Made only for a picture that could not be shown.
            LazyPart {
                id: fallback
                active: pictureBox.failed
                x: 6
                y: 4
                sourceComponent: FileRow {
                    maxWidth: root.innerMax - 12
                    fileName: root.firstAttachment ? root.firstAttachment.fileName : root.message.content
                    contentType: root.firstAttachment ? root.firstAttachment.contentType : ""
                    sizeBytes: root.firstAttachment ? root.firstAttachment.sizeBytes : 0
                    searchQuery: root.searchQuery
                    onClicked: root.requestAttachment(root.message)
                }
            }
        }
    }
    Component {
        id: albumBody
        AlbumGrid {
            message: root.message
            gridWidth: root.mediaWidth
            onTileClicked: (narrowed) => { if (root.canOpenAttachment) root.openAttachment(narrowed) }
        }
    }
    // Voice and video bodies are read by address: the multimedia module they import comes with
    // the first such message, not with the first bubble.
    Component {
        id: voiceBody
        Loader {
            Component.onCompleted: setSource("VoiceNoteBody.qml", { attachment: root.firstAttachment })
            onLoaded: item.attachment = Qt.binding(() => root.firstAttachment)
        }
    }
    Component {
        id: videoBody
        Loader {
            id: video
            Component.onCompleted: setSource("InlineVideoBody.qml", {
                message: root.message, videoWidth: root.mediaWidth
            })
            onLoaded: {
                item.message = Qt.binding(() => root.message)
                item.videoWidth = Qt.binding(() => root.mediaWidth)
            }
            Connections {
                target: video.item
                function onClicked() { root.requestAttachment(root.message) }
            }
        }
    }
    Component {
        id: fileBody
        FileRow {
            maxWidth: root.innerMax
            width: implicitWidth
            fileName: root.firstAttachment.fileName
            contentType: root.firstAttachment.contentType
            sizeBytes: root.firstAttachment.sizeBytes
            searchQuery: root.searchQuery
            onClicked: root.requestAttachment(root.message)
        }
    }
    Component {
        id: contactBody
        ContactCardView { contact: root.message.contactCard }
    }
    Component {
        id: locationBody
        LocationView {
            location: root.message.location
            onClicked: root.openLocation(root.message.location)
        }
    }
    Component {
        id: pollBody
        PollView {
            poll: root.message.poll
            currentUserId: root.currentUserId
            own: root.own
            conversationLocked: root.conversationLocked
            onVoteRequested: (ids) => root.pollVoteRequested(ids)
            onCloseRequested: root.pollCloseRequested()
            onVotersRequested: root.pollVotersRequested()
        }
    }
}
