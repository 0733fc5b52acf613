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
    padding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle { radius: 16; color: Theme.surface; border.color: Theme.outline }

    readonly property var emojis: [
        "😀","😃","😄","😁","😆","😅","🤣","😂","🙂","😉","😊","😇","🥰","😍","🤩","😘",
        "😋","😛","😜","🤪","😝","🤗","🤭","🤫","🤔","🤐","😐","😑","😶","😏","😒","🙄",
        "😬","😌","😔","😪","😴","😷","🤒","🤕","🥵","🥶","😵","🤯","🤠","🥳","😎","🤓",
        "😕","😟","🙁","😮","😯","😲","😳","🥺","😦","😧","😨","😰","😥","😢","😭","😱",
        "😖","😣","😞","😓","😩","😫","🥱","😤","😡","😠","🤬","👍","👎","👏","🙏","💪",
        "👌","✌","🤝","🙌","👋","❤","🧡","💛","💚","💙","💜","🖤","💔","💯","🔥","🎉"]

    contentItem: GridView {
        clip: true
        cellWidth: Math.floor(width / 8)
        cellHeight: cellWidth
        model: dialog.emojis
        delegate: Item {
            required property string modelData
            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 8
                color: emojiHover.hovered ? "#EEF1F5" : "transparent"
            }
            Text {
                anchors.centerIn: parent
                text: modelData
                font.family: "Noto Color Emoji"
                font.pixelSize: 24
            }
            HoverHandler { id: emojiHover; cursorShape: Qt.PointingHandCursor }
            TapHandler {
                onTapped: {
                    dialog.chosen(modelData)
                    dialog.close()
                }
            }
        }
    }
}
