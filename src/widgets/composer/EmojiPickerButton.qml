import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// The desktop composer's emoji button and its pop-over picker. Each emoji picked goes in at the
// cursor of `target` (a TextArea or TextEdit), replacing a selection, and then `changedAction`
// runs with the new text. The field gets the focus back when the pop-over closes.
AppPopover {
    id: button
    property Item target: null
    property var changedAction: null

    popoverWidth: 360
    popoverHeight: 400
    preferAbove: true
    radius: 16

    function insert(emoji) {
        if (!target) return
        if (target.selectedText !== "") target.remove(target.selectionStart, target.selectionEnd)
        const at = target.cursorPosition
        target.insert(at, emoji)
        target.cursorPosition = at + emoji.length
        if (changedAction) changedAction(target.text)
    }

    RoundIconButton {
        objectName: "emojiButton"
        width: 36
        height: 36
        iconName: "emoji"
        iconSize: 22
        iconColor: button.open ? Theme.primary : Theme.textSecondary
        tooltip: "Biểu tượng cảm xúc"
        onClicked: button.toggle()
    }

    content: EmojiPicker {
        objectName: "emojiPicker"
        onPicked: (emoji) => button.insert(emoji)
    }

    Connections {
        target: button.panelItem
        function onClosed() { if (button.target) button.target.forceActiveFocus() }
    }
}
