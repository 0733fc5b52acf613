import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import KorviChat

// A 360 × 400 dialog of emojis for reactions; `chosen` fires once with the emoji picked.
Popup {
    id: dialog
    signal chosen(string emoji)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 360
    height: 400
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 16; color: Theme.surface; border.color: Theme.outline }

    contentItem: EmojiPicker {
        objectName: "reactionEmojiPicker"
        onPicked: (emoji) => {
            dialog.chosen(emoji)
            dialog.close()
        }
    }
}
