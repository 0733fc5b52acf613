import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The add-reaction button and its pop-over of quick reactions. `picked` carries the emoji to
// send; the remove slot sends the current reaction again, which withdraws it.
AppPopover {
    id: picker
    property string currentReaction
    // Off where the button only shows under the pointer (message rows).
    property bool keyboardFocusable: true
    readonly property var quickReactions: ["\u2764", "\u{1F602}", "\u{1F62E}", "\u{1F622}", "\u{1F620}"]
    // The slots in order: quick reactions, the current one when not quick, more, remove.
    readonly property var slots: {
        const out = quickReactions.map(e => ({ kind: "emoji", emoji: e }))
        if (currentReaction !== "" && quickReactions.indexOf(currentReaction) < 0)
            out.push({ kind: "emoji", emoji: currentReaction })
        out.push({ kind: "more" })
        if (currentReaction !== "") out.push({ kind: "remove" })
        return out
    }
    // The full emoji dialog; answers through the callback with an emoji, or not at all.
    property var pickMore: function(done) { AppDialogs.pickReactionEmoji().then(done) }

    signal picked(string emoji)

    popoverWidth: 42 * slots.length + 12
    popoverHeight: 52
    preferAbove: true
    radius: 26

    function choose(slot) {
        picker.close()
        if (slot.kind === "emoji") picked(slot.emoji)
        else if (slot.kind === "remove") picked(currentReaction)
        else pickMore(function(emoji) { if (emoji) picker.picked(emoji) })
    }
    RoundIconButton {
        objectName: "reactionPickerAnchor"
        focusPolicy: picker.keyboardFocusable ? Qt.StrongFocus : Qt.NoFocus
        iconName: "add_reaction"
        iconColor: picker.open ? Theme.primary : Theme.textSecondary
        tooltip: "Thả cảm xúc"
        width: 32
        height: 32
        onClicked: picker.toggle()
    }

    content: Row {
        x: 6
        objectName: "reactionSlots"
        // The keys start on the first slot; arrows move along, Enter or Space chooses.
        focus: true
        Repeater {
            model: picker.slots
            delegate: Item {
                id: slot
                required property var modelData
                required property int index
                width: 42
                height: 52
                readonly property bool isEmoji: modelData.kind === "emoji"
                AbstractButton {
                    id: emojiButton
                    visible: slot.isEmoji
                    focus: slot.isEmoji && slot.index === 0
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: "Thả cảm xúc " + (slot.isEmoji ? slot.modelData.emoji : "")
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Keys.onLeftPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onRightPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    onClicked: picker.choose(slot.modelData)
                    background: Rectangle {
                        radius: 18
                        color: slot.isEmoji && slot.modelData.emoji === picker.currentReaction ? "#DBE9FF" : "transparent"
                        FocusRing { radius: width / 2; visible: emojiButton.visualFocus }
                    }
                    contentItem: Text {
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: slot.isEmoji ? slot.modelData.emoji : ""
                        font.family: "Noto Color Emoji"
                        font.pixelSize: 24
                        scale: emojiButton.hovered ? 1.3 : 1
                        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutBack } }
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
                RoundIconButton {
                    visible: !slot.isEmoji
                    focus: !slot.isEmoji && slot.index === 0
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    filled: true
                    iconName: slot.modelData.kind === "more" ? "more_horiz" : "close"
                    iconSize: 18
                    tooltip: slot.modelData.kind === "more" ? "Chọn cảm xúc khác" : "Gỡ cảm xúc"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Keys.onLeftPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onRightPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    onClicked: picker.choose(slot.modelData)
                }
            }
        }
    }
}
