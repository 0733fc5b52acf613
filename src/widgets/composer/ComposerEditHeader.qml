import QtQuick
import KorviChat

// The edit header inside a composer field: a pencil and "Sửa tin nhắn" over the edited text.
ReplyPreview {
    iconName: "edit"
    senderName: "Sửa tin nhắn"
    imageUrl: ""
    thumbnailSize: 0
    cancelTooltip: "Hủy sửa"
}
