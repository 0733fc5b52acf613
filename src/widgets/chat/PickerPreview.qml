import QtQuick
import KorviChat

// What is being forwarded, as the forward picker shows it: a 48 px rounded thumbnail with a
// "+n" badge for the rest, beside a semi-bold title and a grey subtitle; without a thumbnail the
// title stands alone. `preview` comes from MessageTools.previewOf…().
Item {
    id: root
    property var preview: ({})
    readonly property string kind: preview && preview.thumbnail ? preview.thumbnail : ""
    readonly property bool hasThumbnail: kind !== ""
    implicitHeight: hasThumbnail ? Math.max(48, texts.implicitHeight) : texts.implicitHeight
    implicitWidth: 300
    Accessible.role: Accessible.StaticText
    Accessible.name: (preview.title || "") + (preview.subtitle ? ", " + preview.subtitle : "")

    Item {
        id: thumb
        visible: root.hasThumbnail
        width: 48
        height: 48
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "#EEF2F7"
            clip: true
            CachedImage {
                anchors.fill: parent
                visible: root.kind === "media"
                cornerRadius: 8
                url: root.kind === "media" && root.preview.attachment
                     ? UiText.thumbnailUrlOf(root.preview.attachment) : ""
            }
            FileTypeIcon {
                anchors.centerIn: parent
                visible: root.kind === "file"
                size: 40
                fileName: root.kind === "file" ? root.preview.attachment.fileName : ""
                contentType: root.kind === "file" ? root.preview.attachment.contentType : ""
            }
            AppIcon {
                anchors.centerIn: parent
                visible: root.kind === "link" || root.kind === "conversation"
                name: root.kind === "link" ? "link" : "chat_bubble_outline"
                size: 24
                color: Theme.primary
            }
        }
        Rectangle {
            objectName: "previewExtra"
            visible: (root.preview.extraCount || 0) > 0
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 2
            width: extra.implicitWidth + 8
            height: 16
            radius: 8
            color: "#B3000000"
            Text {
                id: extra
                anchors.centerIn: parent
                text: "+" + (root.preview.extraCount || 0)
                color: "white"
                font.pixelSize: 10
                font.bold: true
            }
        }
    }
    Column {
        id: texts
        anchors.left: root.hasThumbnail ? thumb.right : parent.left
        anchors.leftMargin: root.hasThumbnail ? 12 : 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "previewTitle"
            width: parent.width
            text: root.preview.title || ""
            color: Theme.text
            font.pixelSize: 14
            font.weight: root.hasThumbnail ? Font.DemiBold : Font.Normal
            wrapMode: Text.Wrap
            maximumLineCount: root.hasThumbnail ? 2 : 6
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: root.preview.subtitle || ""
            color: Theme.textSecondary
            font.pixelSize: 12
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
