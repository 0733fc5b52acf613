import QtQuick
import KorviChat

// The emoji panel below the single-pane composer. A chosen emoji goes into `target` (the
// composer's field) at its cursor, replacing a selection, and then `changed` runs with the
// whole text; the backspace key deletes before the cursor. While the picker searches, the panel
// shrinks to one row of results above the room the on-screen keyboard takes.
Rectangle {
    id: panel
    objectName: "emojiPanel"
    property Item target: null
    property var changed: null
    property real panelHeight: 300
    readonly property alias picker: picker
    readonly property real keyboardHeight: Qt.inputMethod.visible
                                          ? Qt.inputMethod.keyboardRectangle.height / Screen.devicePixelRatio : 0
    color: Theme.surface
    height: picker.searching ? width / 8 + 8 + 48 + keyboardHeight : panelHeight
    Accessible.role: Accessible.Pane
    Accessible.name: "Bảng biểu tượng cảm xúc"

    function insert(emoji) {
        if (!target) return
        if (target.selectedText !== "") target.remove(target.selectionStart, target.selectionEnd)
        const at = target.cursorPosition
        target.insert(at, emoji)
        target.cursorPosition = at + emoji.length
        if (changed) changed(target.text)
    }
    function backspace() {
        if (!target) return
        if (target.selectedText !== "") {
            target.remove(target.selectionStart, target.selectionEnd)
        } else {
            const text = target.text
            let from = target.cursorPosition
            if (from <= 0) return
            // A whole emoji: its surrogate pair, a variation selector, and the parts a
            // zero-width joiner holds together.
            const stepBack = function(at) {
                const low = text.charCodeAt(at - 1)
                const high = at >= 2 ? text.charCodeAt(at - 2) : 0
                return low >= 0xDC00 && low <= 0xDFFF && high >= 0xD800 && high <= 0xDBFF ? at - 2 : at - 1
            }
            const end = from
            from = stepBack(from)
            if (text.charCodeAt(from) === 0xFE0F && from > 0) from = stepBack(from)
            while (from >= 2 && text.charCodeAt(from - 1) === 0x200D) from = stepBack(from - 1)
            target.remove(from, end)
        }
        if (changed) changed(target.text)
    }

    Rectangle { width: parent.width; height: 1; color: Theme.outline }
    EmojiPicker {
        id: picker
        objectName: "emojiPanelPicker"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 1
        height: parent.height - 1 - panel.keyboardHeight * (searching ? 1 : 0)
        showBackspace: true
        onPicked: (emoji) => panel.insert(emoji)
        onBackspaceRequested: panel.backspace()
    }
}
