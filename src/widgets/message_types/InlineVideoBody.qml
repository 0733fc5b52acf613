import QtQuick
import KorviChat

// A video inside a bubble: a black 16:9 box (at most 360 px high) with its thumbnail and a play
// badge; playing hands over to the attachment viewer.
Rectangle {
    id: video
    property var message
    property real videoWidth: 300
    signal clicked()

    implicitWidth: videoWidth
    implicitHeight: Math.min(360, videoWidth * 9 / 16)
    radius: 9
    color: "black"

    CachedImage {
        id: thumb
        anchors.fill: parent
        cornerRadius: 9
        url: video.message && video.message.attachments.length > 0
             ? UiText.thumbnailUrlOf(video.message.attachments[0]) : ""
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle {
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: 24
        color: "#99000000"
        AppIcon { anchors.centerIn: parent; name: "play_arrow"; size: 30; color: "white" }
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        visible: text !== ""
        text: video.message && video.message.attachments.length > 0 ? video.message.attachments[0].fileName : ""
        color: "white"
        font.pointSize: 11 * 0.75
        width: Math.min(implicitWidth, parent.width - 16)
        elide: Text.ElideMiddle
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: video.clicked() }
}
