import QtQuick
import QtQuick.Controls.Basic
import KorviChat

// A quoted message above a composer: a blue bar, a bold blue title over one line of text, an
// optional thumbnail and a small cancel button. Given a `message`, it quotes that message.
Item {
    id: preview
    property var message: null
    property string senderName: message ? message.senderName : ""
    property string text: message ? textOf(message) : ""
    property string imageUrl: message && message.imageUrl ? String(message.imageUrl) : ""
    property string cancelTooltip: "Bỏ trả lời"
    // An icon before the texts (the edit header's pencil).
    property string iconName
    property int thumbnailSize: 36
    signal cancelled()

    // The quoted text: the content, else what the message carries.
    function textOf(m) {
        if (m.content && m.content !== "") return m.content
        return m.imageUrl && String(m.imageUrl) !== "" ? "Hình ảnh" : "File đính kèm"
    }

    implicitHeight: Math.max(thumbnailSize, texts.implicitHeight) + 12
    implicitWidth: 240

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 8
        color: "#EEF1F5"
        border.width: 0.5
        border.color: Theme.outline
        Rectangle {
            x: 0
            width: 3
            height: parent.height
            radius: 1
            color: Theme.primary
        }
    }
    AppIcon {
        id: lead
        visible: preview.iconName !== ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        name: preview.iconName
        size: 20
        color: Theme.primary
    }
    CachedImage {
        id: thumbnail
        objectName: "replyThumbnail"
        visible: preview.imageUrl !== ""
        x: lead.visible ? lead.x + lead.width + 8 : 12
        anchors.verticalCenter: parent.verticalCenter
        width: visible ? preview.thumbnailSize : 0
        height: preview.thumbnailSize
        url: preview.imageUrl
        cornerRadius: 6
    }
    Column {
        id: texts
        anchors.left: thumbnail.visible ? thumbnail.right : (lead.visible ? lead.right : parent.left)
        anchors.leftMargin: thumbnail.visible || lead.visible ? 8 : 12
        anchors.right: cancel.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "replyTitle"
            width: parent.width
            text: preview.senderName
            color: Theme.primary
            font.bold: true
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "replyText"
            width: parent.width
            text: preview.text
            color: Theme.textSecondary
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    RoundIconButton {
        id: cancel
        objectName: "replyCancel"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        iconName: "close"
        iconSize: 16
        tooltip: preview.cancelTooltip
        onClicked: preview.cancelled()
    }
}
