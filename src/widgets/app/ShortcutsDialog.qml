import QtQuick
import QtQuick.Controls
import KorviChat

// "Phím tắt": every key the client answers to, opened with "?" or Ctrl+/.
Popup {
    id: dialog
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Theme.px(560), parent.width - 40)
    height: Math.min(implicitHeight, parent.height - 40)
    padding: 20
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property var keys: [
        ["Ctrl+K", "Chuyển nhanh tới hội thoại hoặc người"],
        ["Alt+Mũi tên lên / xuống", "Hội thoại trước / sau"],
        ["Alt+Shift+Mũi tên lên / xuống", "Hội thoại chưa đọc trước / sau"],
        ["Ctrl+Tab / Ctrl+Shift+Tab", "Hội thoại sau / trước theo danh sách"],
        ["Page Up / Page Down", "Cuộn tin nhắn"],
        ["Enter", "Gửi tin nhắn"],
        ["Shift+Enter", "Xuống dòng"],
        ["Ctrl+Mũi tên lên", "Sửa tin nhắn cuối của bạn (ô soạn trống)"],
        ["Mũi tên lên (ô soạn trống)", "Vào danh sách tin nhắn, ở tin mới nhất"],
        ["Mũi tên lên / xuống (trong danh sách)", "Tin nhắn cũ hơn / mới hơn"],
        ["Phím Menu hoặc Shift+F10", "Mở menu của tin nhắn hoặc hội thoại"],
        ["+ (trong danh sách tin nhắn)", "Thả cảm xúc cho tin nhắn"],
        ["Mũi tên lên / xuống, Enter (trong menu)", "Chọn và dùng một mục"],
        ["Esc", "Huỷ sửa, huỷ trả lời, bỏ chọn, đóng menu và hộp thoại, từ danh sách về ô soạn tin"],
        ["Ctrl+F", "Tìm trong hội thoại"],
        ["Tab / Shift+Tab", "Chuyển giữa các nút và ô"],
        ["? hoặc Ctrl+/", "Xem các phím tắt"]
    ]

    onOpened: closeButton.forceActiveFocus()
    background: Rectangle { radius: 12; color: Theme.surface }
    contentItem: Flickable {
        objectName: "shortcutsDialog"
        Accessible.role: Accessible.Dialog
        Accessible.name: "Phím tắt"
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 10
            Text {
                text: "Phím tắt"
                font.pixelSize: Theme.px(18)
                font.bold: true
                color: Theme.text
            }
            Repeater {
                model: dialog.keys
                delegate: Item {
                    required property var modelData
                    width: column.width
                    height: Math.max(keyText.implicitHeight, whatText.implicitHeight)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData[0] + ": " + modelData[1]
                    Text {
                        id: keyText
                        width: parent.width * 0.42
                        text: modelData[0]
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.px(13)
                        font.bold: true
                        color: Theme.primaryDark
                    }
                    Text {
                        id: whatText
                        x: parent.width * 0.45
                        width: parent.width * 0.55
                        text: modelData[1]
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.px(13)
                        color: Theme.text
                    }
                }
            }
            AppButton {
                id: closeButton
                anchors.right: parent.right
                text: "Đóng"
                onClicked: dialog.close()
            }
        }
    }
}
