import QtQuick
import KorviChat

// The reply header inside a composer field.
ReplyPreview {
    thumbnailSize: 40
    cancelTooltip: "Huỷ"
}
