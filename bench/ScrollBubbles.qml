import QtQuick
import KorviChat

// The chat pane's message list over a long history: the same rows as the desktop pane.
Window {
    width: 1280; height: 800; visible: true
    color: Theme.surface
    ListView {
        objectName: "scrollList"
        anchors.fill: parent
        spacing: 6
        model: benchMessages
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
                currentUserId: benchUserId
            }
        }
    }
}
