import QtQuick
import QtQuick.Controls
import KorviChat

// The open conversation on the desktop. First cut: header, the message list anchored at the
// newest message with paging back at the top, the typing line and a text composer; the rest of
// the pane (pinned strip, search, selection, files, emoji) comes with the chat pane issue.
Rectangle {
    id: pane
    property string conversationId
    property int topInset: 0
    color: Theme.background

    ViewModelRef { id: chatRef; kind: "ChatVM"; key: pane.conversationId }
    readonly property var chat: chatRef.vm
    readonly property var conversation: chat ? chat.conversation : null

    Rectangle {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: pane.topInset + 60
        color: Theme.surface
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 12
            UserAvatar {
                radius: 20
                imageUrl: pane.conversation ? pane.conversation.avatarUrl : ""
                name: pane.conversation ? pane.conversation.name : ""
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pane.conversation ? pane.conversation.name : ""
                font.pixelSize: 16
                font.bold: true
                color: Theme.text
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.outline }
    }

    ListView {
        id: list
        objectName: "chatMessages"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: typing.top
        clip: true
        spacing: 6
        // Oldest first; the view follows the newest message while it is at the bottom.
        model: pane.chat ? pane.chat.messages : null
        property bool following: true
        onMovementEnded: following = atYEnd
        onCountChanged: if (following) Qt.callLater(positionViewAtEnd)
        onContentHeightChanged: if (following) positionViewAtEnd()
        delegate: Item {
            id: slot
            required property var message
            required property bool isOwn
            required property int index
            width: ListView.view.width
            height: bubble.height + 4
            MessageBubble {
                id: bubble
                x: slot.isOwn ? parent.width - width - 16 : 16
                message: slot.message
                own: slot.isOwn
                maxWidth: Math.min(520, slot.width * 0.7)
                currentUserId: AppContext.session.userId
                conversationLocked: pane.chat ? pane.chat.isLocked : false
                onRetryRequested: (m) => pane.chat.retrySend(m)
                onDiscardRequested: (m) => pane.chat.discardFailed(m)
                onReplyRequested: (m) => pane.chat.setReply(m)
            }
        }
        onAtYBeginningChanged: {
            if (atYBeginning && !following && pane.chat && pane.chat.hasMore)
                pane.chat.requestOlderMessages()
        }
    }

    Text {
        id: typing
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.bottom: composer.top
        height: text === "" ? 0 : 20
        text: pane.chat ? pane.chat.typingText : ""
        font.pixelSize: 12
        font.italic: true
        color: Theme.textSecondary
    }

    Rectangle {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(160, Math.max(56, input.implicitHeight + 20))
        color: Theme.surface
        Rectangle { width: parent.width; height: 1; color: Theme.outline }
        TextArea {
            id: input
            objectName: "composerInput"
            anchors.fill: parent
            anchors.margins: 10
            visible: !(pane.chat && pane.chat.isLocked)
            placeholderText: "Nhập tin nhắn..."
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            background: null
            onTextChanged: {
                if (!pane.chat || text === pane.chat.messageText) return
                pane.chat.setMessageText(text)
                pane.chat.onTyping()
                if (AppContext.drafts) AppContext.drafts.set(pane.conversationId, text)
            }
            Keys.onReturnPressed: (event) => {
                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                if (pane.chat && pane.chat.sendMessage()) {
                    text = ""
                    if (AppContext.drafts) AppContext.drafts.set(pane.conversationId, "")
                }
            }
        }
        Text {
            anchors.centerIn: parent
            visible: !input.visible
            text: "Nhóm đã khoá"
            color: Theme.textSecondary
        }
    }

    Component.onCompleted: {
        const draft = AppContext.drafts ? AppContext.drafts.draft(conversationId) : ""
        if (draft !== "") input.text = draft
    }
}
