import QtQuick
import KorviChat

// The thumbnail of a message's first attachment, filling its box. Videos carry a play badge;
// a picture whose thumbnail fails falls back to the full picture.
Rectangle {
    id: thumb
    property var message
    property int cornerRadius: 0
    readonly property var attachment: message && message.attachments.length > 0 ? message.attachments[0] : null
    readonly property bool isVideo: !!message && message.imageUrl == null
    property bool _useFull: false

    color: image.status === Image.Error && isVideo ? "#334155" : "#E5E9EF"
    radius: cornerRadius

    CachedImage {
        id: image
        anchors.fill: parent
        cornerRadius: thumb.cornerRadius
        url: !thumb.attachment ? ""
             : thumb._useFull ? thumb.attachment.url : UiText.thumbnailUrlOf(thumb.attachment)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: thumb._useFull ? 500 : 120 } }
        onStatusChanged: if (status === Image.Error && !thumb.isVideo && !thumb._useFull) thumb._useFull = true
    }
    AppIcon {
        visible: !thumb.isVideo && thumb._useFull && image.status === Image.Error
        anchors.centerIn: parent
        name: "image"
        size: 24
        color: Theme.hint
    }
    Rectangle {
        visible: thumb.isVideo
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 16
        color: "#99000000"
        AppIcon { anchors.centerIn: parent; name: "play_arrow"; size: 20; color: "white" }
    }
}
